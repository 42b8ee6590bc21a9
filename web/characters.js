// One rule for the characters that are not what they seem, which the log,
// the line being typed and the hint all ask: which are shown as their code
// rather than drawn, how, and which kind of hint a character brings.
//
// Characters are shown, never obeyed.  C0 and DEL in caret notation (^[
// for ESC), C1 as M- and the caret form of the C0 it mirrors, as a
// terminal echoes them; line ends and tabs are themselves.  As its code,
// <U+202E>, whatever else draws nothing, turns text around or passes for a
// space, by Unicode's own properties: every White_Space character but the
// space, tab and line end, every Default_Ignorable_Code_Point, the format
// characters (Cf) but the few that draw a sign (the Arabic number signs
// and end of ayah, the Syriac abbreviation mark, the Kaithi number signs),
// and the blank braille pattern.
const drawn =
    '\\u0600-\\u0605\\u06dd\\u070f\\u0890\\u0891\\u08e2\\u{110bd}\\u{110cd}';
const unseenClass =
    '[\\p{White_Space}\\p{Default_Ignorable_Code_Point}\\p{Cf}\\u2800]';
export const unseen = new RegExp(
    `[\\0-\\x08\\v-\\x1f\\x7f-\\x9f]|(?![ \\t\\n${drawn}])${unseenClass}`,
    'gu',
);

// How one such character is shown.
export function notation(c) {
    const code = c.codePointAt(0);
    if (code < 0x20 || code === 0x7f)
        return '^' + String.fromCharCode(code ^ 0x40);
    if (code < 0xa0) return 'M-^' + String.fromCharCode((code - 0x80) ^ 0x40);
    return `<U+${code.toString(16).toUpperCase().padStart(4, '0')}>`;
}

// text as it is shown: its characters as text, and each one the rule finds
// as an element that codeOf makes of it, which keeps the order it was
// typed in whatever surrounds it (page.css isolates .code).
export function inPieces(text, codeOf) {
    const nodes = [];
    let last = 0;
    for (const m of text.matchAll(unseen)) {
        if (m.index > last) nodes.push(text.slice(last, m.index));
        nodes.push(codeOf(m[0]));
        last = m.index + m[0].length;
    }
    if (last < text.length) nodes.push(text.slice(last));
    return nodes;
}

// The kinds of hint, each with the characters that bring it: digits of
// other scripts; what cannot be seen, which is every character shown as
// its <U+...> code (a direction mark, a joiner, a no-break, wide or
// ideographic space); and anything else that is not an ASCII digit, a sign
// or rowsums' whitespace.
const otherDigit = '[\\u06f0-\\u06f9\\u0660-\\u0669\\uff10-\\uff19]';
const invisible = `(?![\\0-\\x9f${drawn}])${unseenClass}`;
const KINDS = [
    ['digits', new RegExp(otherDigit, 'u')],
    ['invisible', new RegExp(invisible, 'u')],
    [
        'notNumber',
        new RegExp(
            `(?![0-9+\\- \\t\\v\\f\\r])(?!${otherDigit})(?!${invisible})[^]`,
            'u',
        ),
    ],
];
export const hintKinds = KINDS.map(([kind]) => kind);

// The kinds of hint that text brings.
export const kindsOf = (text) =>
    KINDS.filter(([, has]) => has.test(text)).map(([kind]) => kind);
