// The one element helper of the pages: a tag, its attributes and its
// children. Text always goes in as text nodes and attribute values as plain
// values, so nothing a user or the native side wrote is ever parsed as HTML.
//
//   h("p", { class: "error-text" }, message)
//   h("button", { class: "btn--primary", disabled: busy, onclick: save }, "Сохранить")
//   h("div", { class: "progress-fill", style: { width: `${percent}%` } })
//   h("input", { type: "checkbox", checked: on, onchange: (e) => toggle(e.target.checked) })
//
// Attributes: on<event> with a function adds a listener (anything else under
// an on<event> name is refused with a TypeError: a text there would be code
// the content policy has to block); class takes a text
// or a list (false entries dropped); style takes an object of CSS properties
// (set through the element's style, which the pages' content policy allows);
// value, checked, selected and indeterminate are set as properties; true
// gives an empty attribute; false, null and undefined leave it out.
// Children: nodes, texts, numbers, nested lists; null, undefined and false
// are skipped.

const PROPERTIES = new Set(["value", "checked", "selected", "indeterminate"]);

function appendChildren(parent, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false || child === true) continue;
    if (Array.isArray(child)) appendChildren(parent, child);
    else if (child instanceof Node) parent.append(child);
    else parent.append(document.createTextNode(String(child)));
  }
}

export function h(tag, attrs, ...children) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    if (/^on/i.test(name)) {
      if (typeof value !== "function") {
        throw new TypeError(`h(): ${name} takes a function, not ${typeof value}`);
      }
      el.addEventListener(name.slice(2).toLowerCase(), value);
    } else if (name === "class") {
      el.className = Array.isArray(value) ? value.filter(Boolean).join(" ") : String(value);
    } else if (name === "style") {
      for (const [prop, v] of Object.entries(value)) {
        if (prop.startsWith("--")) el.style.setProperty(prop, String(v));
        else el.style[prop] = String(v);
      }
    } else if (PROPERTIES.has(name)) {
      el[name] = value;
    } else {
      el.setAttribute(name, value === true ? "" : String(value));
    }
  }
  appendChildren(el, children);
  return el;
}

// Replaces every child of parent with children (same forms as h()).
export function setChildren(parent, ...children) {
  parent.replaceChildren();
  appendChildren(parent, children);
  return parent;
}
