// What the settings page tells the user about a cloud address that the
// native side refused: a Russian line, with the technical text as it came
// kept below it. Imports nothing, so Node's test runner loads it as it is.
//
// The native texts it reads (English whatever the locale), one per fault:
//   "cloud address contains a space or a control character"
//   "cloud address scheme is not http or https"
//   "cloud address has no host"

const TITLES = new Map([
  ["cloud address contains a space or a control character",
    "В адресе сервиса есть пробел или невидимый символ — уберите его."],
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
