// Ranks the site's search results: pages before API entries, so that a word such as
// "distance" leads to the pages that explain it rather than to every function whose name
// holds it; an entry whose own name (the part after its last "::" or ".") is a word of
// the query stays first, so that looking up a name still finds its entry at the top.
// Sphinx's own scores are kept within each group.
var Scorer = {
  // Sphinx's defaults, which it uses when no scorer is given.
  objNameMatch: 11,
  objPartialMatch: 6,
  objPrio: {0: 15, 1: 5, 2: -5},
  objPrioDefault: 0,
  title: 15,
  partialTitle: 7,
  term: 5,
  partialTerm: 2,

  // Above every score Sphinx gives (titles score up to 100).
  PAGE_RANK: 1000,
  NAME_RANK: 2000,

  queryWords: () =>
    (new URLSearchParams(window.location.search).get("q") || "").toLowerCase()
      .split(/\s+/).filter(word => word !== ""),

  score: result => {
    const [, title, , descr, score] = result;
    if (descr === null || descr === undefined) return score + Scorer.PAGE_RANK;  // a page
    const name = title.toLowerCase().split(/::|\./).pop();
    return Scorer.queryWords().includes(name) ? score + Scorer.NAME_RANK : score;
  },
};
