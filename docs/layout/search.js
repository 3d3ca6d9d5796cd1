// Measures the site's search page once it has listed its results for the query of its
// address (?q=...), and returns its problems, each {kind, what}:
//   "search order"  an API entry comes before the first page, and its own name (the part
//                   after its last "::" or ".") is no word of the query; or no page is found
// Sphinx lists an API entry with its description in a <span>, a page with none.
"use strict";

const RESULTS = "#search-results ul.search > li";
const FINISHED_TITLE = "Search Results";  // the results' heading once the list is complete

function searchFinished(win) {
  const title = win.document.querySelector("#search-results h2");
  return title !== null && title.textContent.trim() === FINISHED_TITLE;
}

function isEntry(item) {
  return item.querySelector(":scope > span") !== null;
}

function entryName(item) {
  return item.querySelector("a").textContent.trim().toLowerCase().split(/::|\./).pop();
}

function measureSearch(win) {
  const query = new URLSearchParams(win.location.search).get("q") || "";
  const words = query.toLowerCase().split(/\s+/).filter(word => word !== "");
  const items = [...win.document.querySelectorAll(RESULTS)];
  const firstPage = items.findIndex(item => !isEntry(item));
  const problems = [];
  if (firstPage < 0) {
    problems.push({kind: "search order",
                   what: `"${query}": no page among ${items.length} results`});
  }
  const before = items.slice(0, firstPage < 0 ? items.length : firstPage)
      .filter(item => !words.includes(entryName(item)));
  if (before.length > 0) {
    problems.push({kind: "search order",
                   what: `"${query}": ${before.length} API entries before the first page ` +
                         `(the first: ${excerpt(before[0].querySelector("a").textContent)})`});
  }
  return {problems, counts: {searches: 1, results: items.length}};
}
