// What the settings page tells the user about a cloud address that the
// native side refused: a Russian line, with the technical text as it came
// kept below it. Imports nothing, so Node's test runner loads it as it is.
//
// The native texts it reads (English whatever the locale), one per fault:
//   "cloud address contains a space or a control character"
//   "cloud address does not start with https:// or http://"
//   "cloud address scheme is not http or https"
//   "cloud address has no host"
// An address without its scheme would go out by plain http, the key with
// it: the line asks for the whole address, https first.

const TITLES = new Map([
  ["cloud address contains a space or a control character",
    "В адресе сервиса есть пробел или невидимый символ — уберите его."],
  ["cloud address does not start with https:// or http://",
    "Напишите адрес сервиса целиком, начиная с «https://» (с «http://» — только для своего сервера)."],
  ["cloud address scheme is not http or https",
    "Адрес сервиса должен начинаться с «https://» (или «http://»)."],
  ["cloud address has no host",
    "В адресе сервиса нет имени сервера: например, «https://api.example.com»."],
]);

// { title, detail } for a refused address; null for any other failure
// (the key store, the settings file), which is shown as it came.
export function describeCloudAddressError(text) {
  const title = typeof text === "string" ? TITLES.get(text) : undefined;
  return title === undefined ? null : { title, detail: text };
}
