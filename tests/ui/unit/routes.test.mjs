import { test } from "node:test";
import assert from "node:assert/strict";
import { routeForLabel, routeFromHash } from "../../../ui/assets/lib/routes.js";

test("routes of address fragments and window labels", () => {
  for (const [hash, path] of [["", "/"], ["#", "/"], ["#/", "/"], ["#/history", "/history"], ["#/x/y", "/x/y"]]) {
    assert.equal(routeFromHash(hash), path, hash);
  }
  const labels = [["settings", "/settings"], ["history", "/history"], ["onboarding", "/onboarding"],
    ["overlay", null], ["Settings", null], ["", null], [null, null]];
  for (const [label, route] of labels) assert.equal(routeForLabel(label), route, String(label));
});
