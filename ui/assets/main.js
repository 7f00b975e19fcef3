// The script of index.html: the shell that the settings, history and
// onboarding windows share. It draws the root view into #root, shows the view
// of the route in the address fragment, puts the window on the route of its
// label and follows "navigate" sent to this window.
//
// Layout of ui/assets/:
//   main.js            this shell: routes and window navigation
//   api.js             every command and event (and the shared constants)
//   dom.js             the element helper h()
//   lib/*.js           pure logic, no DOM (Node's test runner imports these)
//   settings/page.js   the settings view; one module per tab beside it
//   history.js         the history view
//   onboarding.js      the onboarding view
//   overlay.js         the script of overlay.html
//   main.css           the theme and shared classes; it imports the
//                      stylesheet of each view (settings.css, history.css,
//                      onboarding.css) so each view keeps its own classes
//   fonts/             the embedded Inter faces (added by the build)
// and beside the pages, ui/bridge.js: window.orlisk, which the program
// injects into every page before its own scripts.
//
// A view module exports mount(container) -> unmount. mount draws the view
// into the empty container it is given and starts its work (loads, event
// subscriptions through api.subscribe); the returned function is called when
// the route is left and must end every subscription and timer. A view is
// mounted afresh each time its route is entered.

import { subscribe, windowLabel } from "./api.js";
import { h } from "./dom.js";
import { routeForLabel, routeFromHash } from "./lib/routes.js";
import { mountSettingsPage } from "./settings/page.js";
import { mountHistoryPage } from "./history.js";
import { mountOnboardingPage } from "./onboarding.js";

const VIEWS = new Map([
  ["/settings", mountSettingsPage],
  ["/history", mountHistoryPage],
  ["/onboarding", mountOnboardingPage],
]);

function replaceRoute(path) {
  history.replaceState(history.state, "", "#" + path);
}

function startShell(root) {
  const shell = h("div", { class: "app-shell" });
  root.replaceChildren(shell);
  let shown = null; // { path, unmount }

  function showRoute() {
    let path = routeFromHash(location.hash);
    if (path === "/") {
      path = "/settings";
      replaceRoute(path);
    }
    if (shown && shown.path === path) return;
    if (shown && shown.unmount) shown.unmount();
    shell.replaceChildren();
    const mount = VIEWS.get(path);
    let unmount = null;
    if (mount) {
      const container = h("div", { class: "view", "data-route": path });
      shell.append(container);
      unmount = mount(container) ?? null;
    }
    shown = { path, unmount };
    document.documentElement.dataset.route = path;
  }

  window.addEventListener("hashchange", showRoute);
  showRoute();

  // Window routing: "navigate" for this window is a new history entry; the
  // label's own route replaces the current one.
  const label = windowLabel();
  if (label !== null) {
    subscribe("navigate", (e) => { location.hash = "#" + String(e.payload); }, label);
  }
  const own = routeForLabel(label);
  if (own !== null && own !== routeFromHash(location.hash)) {
    replaceRoute(own);
    showRoute();
  }
}

startShell(document.getElementById("root"));
