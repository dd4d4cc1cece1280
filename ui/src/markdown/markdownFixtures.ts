// Answers as the assistant writes them, and the dialect's awkward corners: the texts the streaming
// tests cut into pieces.

export const markdownFixtures: Record<string, string> = {
  answer: [
    "## Instances by state",
    "",
    "You have **12** instances; *three* are stopped. See [the console](https://console.example/ec2).",
    "",
    "| state | instances |",
    "|:---|---:|",
    "| running | 9 |",
    "| stopped | 3 |",
    "",
    "```sql",
    "SELECT state, COUNT(*) AS instances",
    "FROM aws.ec2.instances",
    "GROUP BY state",
    "```",
    "",
    "```chart",
    '{"type":"bar","x":"state","y":["instances"]}',
    "```",
    "",
    "1. Start the stopped ones",
    "   from the console,",
    "2. or with `REGISTRY PULL aws;`",
    "   - nested item",
    "",
    "---",
    "Done.",
  ].join("\n"),
  fences: [
    "Before ```not a fence``` and ```sql extra",
    "words```",
    "```",
    "  with t as (select 1) select * from t",
    "```after text on the closing line",
    "```python",
    "print('`' * 3)```",
    "text between",
    "```vrl",
    "SHOW PROVIDERS",
    "",
    "",
    "still code",
  ].join("\n"),
  lineBreaks: "# Title ###\r\n\r\nfirst line\r\nsecond line\r\rthird after a lone CR\r\n \t \r\n- a\r\n- b\r\n\r\n```sql\r\nSELECT 1\r\n```\r\nend",
  tablesAndLists: [
    "| a | b \\| c | `x|y` |",
    "|---|---|---|",
    "| 1 | 2 |",
    "| 1 | 2 | 3 | 4 |",
    "not a table row",
    "",
    "* one",
    "+ two",
    "    deep",
    "3) three",
    "",
    "- - -",
    "***",
    "####### seven",
    "#word",
  ].join("\n"),
  inline: "**bold** and *em* and _under_ snake_case_word (*not*) 2*3*4 `code` [label](target) [bad](has space) **unclosed and ` alone\n\n   \n\nÜnïcødé текст 漢字 😀 **ẞ**",
  endsInBackticks: "Here is a start:\n\n```",
};

/** A small seeded generator, so a failing cut can be found again. */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The text's prefixes at `count` random cut points, in order, ending with the whole text. */
export function growingPrefixes(text: string, count: number, random: () => number): string[] {
  const cuts = Array.from({ length: count }, () => Math.floor(random() * (text.length + 1)));
  cuts.sort((a, b) => a - b);
  return [...cuts.map((cut) => text.slice(0, cut)), text];
}
