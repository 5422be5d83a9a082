// Counts and dates as the page writes them, in Spanish. A plural is never
// made by gluing "es" to a singular: "petición" becomes "peticiones", which
// needs the accent moved, so every count goes through here.

const ACCENTED: Record<string, string> = { á: "a", é: "e", í: "i", ó: "o", ú: "u" };

/**
 * The plural of a Spanish noun or adjective: a final unaccented vowel takes
 * "s", a final "z" becomes "ces", any other consonant takes "es", and an
 * accent on the last syllable of a word ending in "n" or "s" goes
 * ("conexión", "conexiones"). An acronym in capitals takes "s" ("APIs").
 * Loanwords with other plurals ("endpoint") are given to `inNumber`.
 */
export function pluralOf(word: string): string {
  if (word.length > 1 && word === word.toUpperCase() && /[A-Z]/.test(word)) return word + "s";
  const last = word.slice(-1);
  if (/[aeiou]/.test(last)) return word + "s";
  if (last in ACCENTED) return word + "s";
  if (last === "z") return word.slice(0, -1) + "ces";
  if (/[ns]/.test(last)) {
    const vowel = word.slice(-2, -1);
    if (vowel in ACCENTED) return word.slice(0, -2) + ACCENTED[vowel] + last + "es";
  }
  return word + "es";
}

/** The word in the number that agrees with `count`. */
export function inNumber(count: number, word: string, plural: string = pluralOf(word)): string {
  return count === 1 ? word : plural;
}

/** "1 petición", "0 peticiones", "3 conexiones". */
export function countOf(count: number, word: string, plural?: string): string {
  return count + " " + inNumber(count, word, plural);
}

/** "140 KB", "16,5 MB": the length of a text as a size, a character counted as a byte. */
export function sizeText(chars: number): string {
  const kb = chars / 1024;
  const number = (n: number) => n.toLocaleString("es-ES", { maximumFractionDigits: 1 });
  return kb < 1024 ? number(Math.round(kb)) + " KB" : number(kb / 1024) + " MB";
}

/** A day as the page shows it: day/month/year, "18/12/2026", whatever the system's locale. */
export function spanishDate(ms: number): string {
  return new Date(ms).toLocaleDateString("es-ES", {
    day: "2-digit",
    month: "2-digit",
    year: "numeric",
  });
}
