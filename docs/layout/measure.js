// Measures one laid-out page of the site as a reader at the browser's width sees it and
// returns its problems, each {kind, what}:
//   "code cut off"      a code block's lines are wider than its box and nothing scrolls them
//   "code past column"  a code block (or the box that scrolls it) reaches past the text column
//   "title broken"      the sidebar's title is on more than one line, or cut off
//   "plot narrow"       a plot is not as wide as the text column (or did not load)
//   "math raw"          a formula is still its TeX source: MathJax did not typeset it
//   "page missing"      the theme's text column or sidebar title is not there to measure
// The selectors are those of the site's theme (sphinx_rtd_theme); a page without them is a
// problem, so that another theme cannot pass unmeasured.
"use strict";

const COLUMN = '[role="main"]';
const SIDEBAR_TITLE = ".wy-side-nav-search > a";
// What MathJax 2's CommonHTML output (and MathJax 3's) leaves in a formula it typeset.
const TYPESET_MATH = ".MathJax_CHTML, .mjx-chtml, mjx-container";
// Layout rounds to device pixels; a box this much wider than another is not a rounding.
const TOLERANCE_PX = 1.5;

function contentBox(win, element) {
  const rect = element.getBoundingClientRect();
  const style = win.getComputedStyle(element);
  const left = rect.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft);
  const right =
      rect.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight);
  return {left, right, width: right - left};
}

// The start of an element's text on one line, to name it in a problem.
function excerpt(text) {
  return text.trim().split("\n")[0].replace(/\s+/g, " ").slice(0, 60);
}

function describe(element) {
  const text = element.textContent || element.getAttribute("src") || "";
  return `${element.tagName.toLowerCase()} "${excerpt(text)}"`;
}

// The nearest box from the element up to (not including) the column that does not let its
// content overflow visibly: the box that scrolls or clips the element's lines.
function clippingBox(win, element, column) {
  for (let node = element; node && node !== column; node = node.parentElement) {
    if (win.getComputedStyle(node).overflowX !== "visible") return node;
  }
  return null;
}

function measureCode(win, column, problems) {
  const columnRight = contentBox(win, column).right;
  const past = (pre, what, right) => {
    if (right > columnRight + TOLERANCE_PX) {
      const by = Math.round(right - columnRight);
      problems.push({kind: "code past column",
                     what: `${describe(pre)}: ${what} ends ${by} px past the column`});
    }
  };
  for (const pre of column.querySelectorAll("pre")) {
    const box = pre.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) continue;  // not displayed
    const clip = clippingBox(win, pre, column);
    if (clip === null) {  // the lines overflow into the page
      past(pre, "its text", Math.max(box.left + pre.scrollWidth, box.right));
      continue;
    }
    const overflow = win.getComputedStyle(clip).overflowX;
    const hidden = clip.scrollWidth - clip.clientWidth;
    if (overflow !== "auto" && overflow !== "scroll" && hidden > TOLERANCE_PX) {
      problems.push({kind: "code cut off",
                     what: `${describe(pre)}: ${hidden} px of its lines hidden ` +
                           `(overflow-x: ${overflow})`});
    }
    past(pre, "its box", clip.getBoundingClientRect().right);
  }
}

// The distinct lines the element's text is laid out on.
function textLines(doc, element) {
  const tops = new Set();
  const walker = doc.createTreeWalker(element, 4 /* NodeFilter.SHOW_TEXT */);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const range = doc.createRange();
    range.selectNodeContents(text);
    for (const rect of range.getClientRects()) {
      if (rect.width > 0) tops.add(Math.round(rect.top));
    }
  }
  return tops.size;
}

function measureTitle(win, doc, problems) {
  const title = doc.querySelector(SIDEBAR_TITLE);
  if (title === null) {
    problems.push({kind: "page missing", what: `no sidebar title (${SIDEBAR_TITLE})`});
    return;
  }
  const lines = textLines(doc, title);
  if (lines !== 1) {
    problems.push({kind: "title broken",
                   what: `"${excerpt(title.textContent)}" on ${lines} lines`});
  }
  const container = contentBox(win, title.parentElement);
  const rect = title.getBoundingClientRect();
  if (title.scrollWidth > title.clientWidth + TOLERANCE_PX ||
      rect.right > container.right + TOLERANCE_PX) {
    problems.push({kind: "title broken",
                   what: `"${excerpt(title.textContent)}" wider than the sidebar`});
  }
}

function measurePlots(win, column, problems) {
  const width = contentBox(win, column).width;
  for (const img of column.querySelectorAll("img")) {
    const shown = img.getBoundingClientRect().width;
    if (img.naturalWidth === 0) {
      problems.push({kind: "plot narrow", what: `${describe(img)}: not loaded`});
    } else if (Math.abs(shown - width) > TOLERANCE_PX) {
      const percent = Math.round(100 * shown / width);
      problems.push({kind: "plot narrow",
                     what: `${describe(img)}: ${Math.round(shown)} px of the column's ` +
                           `${Math.round(width)} px (${percent} %)`});
    }
  }
}

function measureMath(column, problems) {
  for (const math of column.querySelectorAll("span.math, div.math")) {
    if (math.querySelector(TYPESET_MATH) === null) {
      problems.push({kind: "math raw", what: `"${excerpt(math.textContent)}"`});
    }
  }
}

// Measures the document of a loaded page; `counts` says how much was measured.
function measurePage(win) {
  const doc = win.document;
  const problems = [];
  const column = doc.querySelector(COLUMN);
  measureTitle(win, doc, problems);
  if (column === null) {
    problems.push({kind: "page missing", what: `no text column (${COLUMN})`});
    return {problems, counts: {}};
  }
  measureCode(win, column, problems);
  measurePlots(win, column, problems);
  measureMath(column, problems);
  return {problems, counts: {code: column.querySelectorAll("pre").length,
                             plots: column.querySelectorAll("img").length,
                             math: column.querySelectorAll("span.math, div.math").length}};
}
