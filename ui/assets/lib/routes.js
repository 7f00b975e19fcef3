// The routes of index.html: which view a window shows. Pure: no DOM.

// The path of an address fragment: "#/history" -> "/history"; an empty
// fragment is "/".
export function routeFromHash(hash) {
  const path = String(hash ?? "").replace(/^#/, "");
  return path === "" ? "/" : path;
}

const LABEL_ROUTES = new Map([
  ["settings", "/settings"],
  ["history", "/history"],
  ["onboarding", "/onboarding"],
]);

// The route a window is put on by its label; null for any other label.
export function routeForLabel(label) {
  return LABEL_ROUTES.get(label) ?? null;
}
