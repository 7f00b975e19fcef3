// The program's page commands, as the build wrote them from the command
// table (tests/ui/page_commands.cpp): [{ name, args: [key, ...] }, ...] in
// table order. The file is the one named by ORLISK_PAGE_COMMANDS (ctest
// sets it), else build/generated/page-commands.json of this checkout.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const DEFAULT_FILE = fileURLToPath(
  new URL("../../../build/generated/page-commands.json", import.meta.url));

export function commandsFile() {
  return process.env.ORLISK_PAGE_COMMANDS || DEFAULT_FILE;
}

export function loadCommands() {
  const file = commandsFile();
  let text;
  try {
    text = readFileSync(file, "utf8");
  } catch (err) {
    throw new Error(`the page command list ${file} is missing: build the program first ` +
      `(make build), or set ORLISK_PAGE_COMMANDS (${err.message})`);
  }
  return JSON.parse(text);
}
