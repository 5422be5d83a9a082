import recorded from "./fixtures/highlighted.json";
import { highlightCode } from "./highlightCode";

describe("highlightCode", () => {
  it.each([
    [
      "a cURL line: the address in the string colour",
      'curl -X POST "http://api/users" \\',
      "curl",
      'curl -X POST <span class="hl-string">"http://api/users"</span> \\',
    ],
    [
      "a comment line, nothing else marked",
      '  # Users — GET "http://a" 1 if',
      "curl",
      '<span class="hl-comment">  #</span><span class="hl-comment-text"> Users — GET "http://a" 1 if</span>',
    ],
    [
      "keywords and numbers, also inside strings, whole words only",
      'let x = "in 2"; iffy 3.5 v1 1.5x',
      "rust",
      '<span class="hl-keyword">let</span> x = <span class="hl-string">"<span class="hl-keyword">in</span> <span class="hl-number">2</span>"</span>; iffy <span class="hl-number">3.5</span> v1 <span class="hl-number">1</span>.5x',
    ],
    [
      "escaped quotes inside a literal and an unclosed quote",
      "'it\\'s' don't",
      "python",
      "<span class=\"hl-string\">'it\\'s'</span> don't",
    ],
    [
      "the word class, which the markup itself holds",
      'class "class"',
      "javascript",
      '<span class="hl-keyword">class</span> <span class="hl-string">"<span class="hl-keyword">class</span>"</span>',
    ],
    ["markup characters escaped", "a < b && c > d", "javascript", "a &lt; b &amp;&amp; c &gt; d"],
  ])("%s", (_, text, language, markup) => {
    expect(highlightCode(text, language as never)).toBe(markup);
  });

  it("turns no quoted text into markup", () => {
    const text = [
      "# <b>title</b>",
      `curl -d "<img src=x onerror=alert(1)>" '<script>x</script>' \`<a href="#">\``,
      'x = "span class=\\"hl-string\\" &lt;"',
    ].join("\n");
    for (const lang of ["curl", "javascript"] as const) {
      const host = document.createElement("pre");
      host.innerHTML = highlightCode(text, lang);
      expect(host.textContent).toBe(text);
      const elements = [...host.querySelectorAll("*")];
      expect(elements.every((e) => e.tagName === "SPAN" && e.attributes.length === 1)).toBe(true);
      expect(
        elements.every((e) =>
          /^hl-(comment|comment-text|string|keyword|number)$/.test(e.className),
        ),
      ).toBe(true);
    }
  });

  // Markup recorded from the earlier colouring, which searched the rest of a
  // line from every quote: exported texts of every language with tricky
  // bodies (open literals across lines, escapes, fractions, markup
  // characters) and lines made to reach each rule.
  it("colours every recorded text exactly as before", () => {
    for (const { language, text, markup } of recorded) {
      expect(highlightCode(text, language as never)).toBe(markup);
    }
  });
});
