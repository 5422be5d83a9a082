// A line-by-line reader for the indentation-based part of YAML that API
// descriptions are written in. It is deliberately small: no flow maps,
// anchors, aliases, tags, escapes, multi-document streams or keys across
// lines; a comment after a value stays part of the value; quoted keys keep
// their quotation marks; and a list must stand deeper than the key holding it.
// Lines it cannot place are ignored, so it never fails.
import { setMember, type JsonMap } from "./values";

type Entry = {
  container: JsonMap | unknown[];
  indent: number;
  /** For an entry opened by a key: the map holding the key, and the key. */
  owner?: JsonMap;
  key?: string;
};

type BlockScalar = {
  key: string;
  map: JsonMap;
  indent: number;
  folded: boolean;
  chomping: "strip" | "keep" | "clip";
  lines: string[];
};

const blockHeader = /^[|>](?:[-+]?\d*|\d+[-+]?)$/;

function finishBlock(block: BlockScalar): void {
  let text = block.lines.join("\n");
  if (block.folded) {
    text = text.replace(/\n{3,}/g, "\n\n").replace(/([^\n])\n(?=[^\n])/g, "$1 ");
  }
  if (block.chomping === "strip") text = text.replace(/\n+$/, "");
  else if (block.chomping === "clip") text = text.replace(/\n*$/, "\n");
  setMember(block.map, block.key, text);
}

export function parseMiniYaml(text: string): JsonMap {
  const root: JsonMap = {};
  const stack: Entry[] = [{ container: root, indent: -1 }];
  let block: BlockScalar | null = null;

  for (const rawLine of text.split("\n")) {
    const line = rawLine.trimEnd();
    if (line.trim() === "") {
      block?.lines.push("");
      continue;
    }
    const content = line.trimStart();
    const indent = line.length - content.length;
    if (block) {
      if (indent > block.indent) {
        block.lines.push(content);
        continue;
      }
      finishBlock(block);
      block = null;
    }
    if (content.startsWith("#")) continue;

    while (stack.length > 1 && stack[stack.length - 1].indent >= indent) stack.pop();
    const current = stack[stack.length - 1];

    if (content.startsWith("- ")) {
      const itemText = content.slice(2);
      const colon = itemText.indexOf(":");
      let item: unknown;
      let firstKeyMap: JsonMap | null = null;
      let firstKey = "";
      if (colon >= 0) {
        const map: JsonMap = {};
        firstKey = itemText.slice(0, colon).trim();
        const rest = itemText.slice(colon + 1).trim();
        if (rest === "") {
          firstKeyMap = {};
          setMember(map, firstKey, firstKeyMap);
        } else {
          setMember(map, firstKey, parseScalar(rest));
        }
        item = map;
      } else {
        item = parseScalar(itemText.trim());
      }

      if (Array.isArray(current.container)) {
        current.container.push(item);
      } else if (current.owner && current.key !== undefined) {
        const list = [item];
        setMember(current.owner, current.key, list);
        current.container = list;
      }
      // Otherwise (the root, or a list item's own map) the item is dropped.

      if (typeof item === "object" && item !== null) {
        const map = item as JsonMap;
        stack.push({ container: map, indent });
        if (firstKeyMap) {
          stack.push({ container: firstKeyMap, indent: indent + 2, owner: map, key: firstKey });
        }
      }
      continue;
    }

    const colon = content.indexOf(":");
    if (colon < 0 || Array.isArray(current.container)) continue;
    const map = current.container;
    const key = content.slice(0, colon).trim();
    const rest = content.slice(colon + 1).trim();
    if (rest === "") {
      const child: JsonMap = {};
      setMember(map, key, child);
      stack.push({ container: child, indent, owner: map, key });
    } else if (blockHeader.test(rest)) {
      block = {
        key,
        map,
        indent,
        folded: rest[0] === ">",
        chomping: rest.includes("-") ? "strip" : rest.includes("+") ? "keep" : "clip",
        lines: [],
      };
    } else {
      setMember(map, key, parseScalar(rest));
    }
  }
  if (block) finishBlock(block);
  return root;
}

/** The typed value of one scalar text; anything not recognised stays text. */
export function parseScalar(text: string): unknown {
  if (text === "true") return true;
  if (text === "false") return false;
  if (/^\d+$/.test(text) || /^\d+\.\d+$/.test(text)) return Number(text);
  const first = text[0];
  if ((first === "'" || first === '"') && text.endsWith(first)) return text.slice(1, -1);
  if (first === "[" && text.endsWith("]")) {
    const inner = text.slice(1, -1).trim();
    return inner === "" ? [] : inner.split(",").map((piece) => parseScalar(piece.trim()));
  }
  return text;
}
