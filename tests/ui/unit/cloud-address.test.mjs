// What the settings page says about a cloud address the native side
// refused: a Russian line for each fault, the native text kept below it;
// other failures are shown as they came.
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeCloudAddressError } from "../../../ui/assets/lib/cloud-address.js";

test("each refusal of the address gets its Russian line and keeps the native text", () => {
  const cases = [
    ["cloud address contains a space or a control character",
      "В адресе сервиса есть пробел или невидимый символ — уберите его."],
    ["cloud address does not start with https:// or http://",
      "Напишите адрес сервиса целиком, начиная с «https://» (с «http://» — только для своего сервера)."],
    ["cloud address scheme is not http or https",
      "Адрес сервиса должен начинаться с «https://» (или «http://»)."],
    ["cloud address has no host",
      "В адресе сервиса нет имени сервера: например, «https://api.example.com»."],
  ];
  for (const [text, title] of cases) {
    assert.deepEqual(describeCloudAddressError(text), { title, detail: text }, text);
  }
});

test("other failures are not the address's", () => {
  for (const text of ["failed to store STT token in keyring", "settings: write /x/config.json: Permission denied",
                      "cloud address has no host!", "", null, undefined, 7]) {
    assert.equal(describeCloudAddressError(text), null, String(text));
  }
});
