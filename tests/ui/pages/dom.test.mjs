// The element helper in WebKitGTK: texts stay texts, whatever they hold.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

test("h() builds elements from tags, attributes and children; text is never markup", async () => {
  const page = await browser.open("/__fixtures/keys.html");
  const got = await page.eval(async () => {
    const { h, setChildren } = await import("/assets/dom.js");
    let clicks = 0;
    const hostile = '<img src=x onerror="window.__pwned = 1">';
    const el = h("div", { class: ["card", false, "x"], id: "t", "data-k": hostile, title: hostile,
      hidden: false, tabindex: 0, style: { width: "12px", "--fill": "50%" } },
      "a", 1, null, undefined, false, [h("b", {}, hostile), ["c"]],
      h("button", { onclick: () => { clicks++; }, disabled: true }, "btn"),
      h("input", { type: "checkbox", checked: true }), h("input", { value: hostile }));
    document.body.append(el);
    el.querySelector("button").disabled = false;
    el.querySelector("button").click();
    const before = el.childNodes.length;
    setChildren(el, "only ", h("i", {}, "one"));
    return {
      cls: el.className, title: el.getAttribute("title"), data: el.dataset.k, tabindex: el.getAttribute("tabindex"),
      hidden: el.hasAttribute("hidden"), width: el.style.width, fill: el.style.getPropertyValue("--fill"),
      before, after: el.textContent, imgs: document.querySelectorAll("img").length, clicks,
      pwned: window.__pwned ?? null,
    };
  });
  assert.deepEqual(got, {
    cls: "card x", title: '<img src=x onerror="window.__pwned = 1">',
    data: '<img src=x onerror="window.__pwned = 1">', tabindex: "0", hidden: false, width: "12px",
    fill: "50%", before: 7, after: "only one", imgs: 0, clicks: 1, pwned: null,
  });
  const parts = await page.eval(async () => {
    const { h } = await import("/assets/dom.js");
    const el = h("p", {}, '<img src=x onerror="window.__pwned = 1">', h("input", { type: "checkbox", checked: true }),
      h("input", { value: "<b>v</b>" }));
    return [el.childNodes[0].nodeType, el.children.length, el.children[0].checked, el.children[1].value,
      el.querySelectorAll("img, b").length];
  });
  assert.deepEqual(parts, [3, 2, true, "<b>v</b>", 0]);
});

test("a user's click and typing reach elements built by h()", async () => {
  const page = await browser.open("/__fixtures/keys.html");
  await page.eval(async () => {
    const { h } = await import("/assets/dom.js");
    window.clicked = 0;
    document.body.append(
      h("button", { class: "btn--primary", onclick: () => { window.clicked++; } }, "Сохранить"),
      h("input", { id: "field", oninput: (e) => { window.typed = e.target.value; } }));
  });
  await page.click("button", { text: "Сохранить" });
  await page.type("#field", "привет");
  assert.deepEqual(await page.waitFor(() => window.typed === "привет" && [window.clicked, window.typed]),
    [1, "привет"]);
});

test("h() refuses a text for an on… attribute instead of making it code", async () => {
  const page = await browser.open("/__fixtures/keys.html");
  const got = await page.eval(async () => {
    const { h } = await import("/assets/dom.js");
    const refused = [];
    for (const [name, value] of [["onclick", "window.__pwned = 1"], ["onError", "x()"], ["onload", 1],
                                 ["onmouseover", { handleEvent() {} }]]) {
      try {
        h("img", { [name]: value });
        refused.push([name, "accepted"]);
      } catch (e) {
        refused.push([name, e instanceof TypeError]);
      }
    }
    // Absent values are still left out, functions still listen.
    let clicks = 0;
    const b = h("button", { onclick: () => { clicks++; }, onfocus: null, onblur: undefined, onkeyup: false });
    b.click();
    return { refused, clicks, attrs: b.getAttributeNames(), pwned: window.__pwned ?? null };
  });
  assert.deepEqual(got, {
    refused: [["onclick", true], ["onError", true], ["onload", true], ["onmouseover", true]],
    clicks: 1, attrs: [], pwned: null,
  });
});
