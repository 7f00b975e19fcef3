// The life of a view: whether it is still shown, and the loads whose replies
// it takes only while it is. Every view and tab loads the same way: call a
// command, drop a failure (the view keeps what it had), drop a reply that
// comes after the view went away, else take the reply and draw again.
//
//   const life = viewLife(render);
//   const load = () => life.load(api.listProfiles, (list) => {
//     if (!Array.isArray(list)) return false;   // nothing taken, nothing drawn
//     state.profiles = list;
//   });
//   ...
//   return { element, dispose: life.end };
import { outcome } from "./api.js";

export function viewLife(render) {
  let alive = true;
  return {
    get alive() {
      return alive;
    },
    end() {
      alive = false;
    },
    // Runs call; when it succeeded and the view is still shown, take(value)
    // and, unless take returned false, render(). Resolves to the outcome.
    async load(call, take) {
      const r = await outcome(call);
      if (r.ok && alive && take(r.value) !== false) render();
      return r;
    },
  };
}
