// rowsums in the page, as at a terminal in line mode.  The line being typed
// is an editable span right after the prompt it answers, so it wraps with
// the terminal's text and edits, pastes and talks to soft keyboards and
// screen readers as the browser's own text does; Enter hands the line and
// its line end to the program, and that line stays on the screen as it was
// typed, with every character that draws nothing shown, not obeyed.  Ctrl-D
// (or "End input") hands over a partial line or, on an empty line, ends the
// input; Ctrl-C with nothing selected stops the program.  Output reaches the
// page as text nodes only, each piece the program writes between two reads
// in an element of its own, so that a screen reader hears each piece once.
import { run } from './wasi.js';
import { words } from './words.js';

const terminal = document.getElementById('terminal');
const log = document.getElementById('log');
const entry = document.getElementById('entry');
const status = document.getElementById('status');
const end = document.getElementById('end');
const again = document.getElementById('again');
const language = document.getElementById('language');
const encoder = new TextEncoder();

// A paste of more lines than this is not read out line by line.
const SPOKEN_LINES = 10;

let session = null; // the run going on: what it was handed, whether it was stopped
let line = ''; // what the last line of the terminal shows so far
let kept = false; // whether the service worker has been asked for

// The page's own words in its language (boot.js chose it), and the status:
// each part [word, ...what it tells], kept so that a switch of language
// says the same again in the other.
const say = () => words[document.documentElement.lang === 'fa' ? 'fa' : 'en'];
let told = [];
function tell(...parts) {
    told = parts;
    status.textContent = parts
        .map(([word, ...args]) => {
            const sentence = say()[word];
            return typeof sentence === 'function'
                ? sentence(...args)
                : sentence;
        })
        .join(' ');
}

// Characters are shown, never obeyed, by one rule for the log and the line
// being typed.  C0 and DEL in caret notation (^[ for ESC), C1 as M- and the
// caret form of the C0 it mirrors, as a terminal echoes them; line ends and
// tabs are themselves.  As its code, <U+202E>, whatever else draws nothing,
// turns text around or passes for a space, by Unicode's own properties:
// every White_Space character but the space, tab and line end, every
// Default_Ignorable_Code_Point, the format characters (Cf) but the few that
// draw a sign (the Arabic number signs and end of ayah, the Syriac
// abbreviation mark, the Kaithi number signs), and the blank braille
// pattern.
const unseen =
    // eslint-disable-next-line no-control-regex -- they are what it finds
    /[\0-\x08\v-\x1f\x7f-\x9f]|(?![ \t\n\u0600-\u0605\u06dd\u070f\u0890\u0891\u08e2\u{110bd}\u{110cd}])[\p{White_Space}\p{Default_Ignorable_Code_Point}\p{Cf}\u2800]/gu;

// How one such character is shown.
function notation(c) {
    const code = c.codePointAt(0);
    if (code < 0x20 || code === 0x7f)
        return '^' + String.fromCharCode(code ^ 0x40);
    if (code < 0xa0) return 'M-^' + String.fromCharCode((code - 0x80) ^ 0x40);
    return `<U+${code.toString(16).toUpperCase().padStart(4, '0')}>`;
}

const visible = (text) => text.replace(unseen, notation);

// The field is labelled by the prompt it answers: the last line shown.
function label() {
    entry.setAttribute('aria-label', line.trim() || say().input);
}

// Shows text at the end of the terminal, in an element of its own of the
// given kind (stdout, stderr or typed).  Output that starts a line starts a
// block of its own, and the field moves to its end; what continues a line
// joins the block that line is in, before the field.  Nothing shown before
// changes, so that a screen reader is told of each piece once.
function show(text, kind) {
    if (!text) return null;
    const piece = document.createElement('span');
    piece.className = kind;
    piece.textContent = visible(text);
    if (!log.lastElementChild || line === '') {
        // Made whole before it is shown: one addition to the log.
        const block = document.createElement('div');
        if (kind === 'stderr') block.className = 'stderr';
        block.append(piece);
        log.append(block);
        const focused = document.activeElement === entry;
        block.append(entry);
        if (focused) focusLine();
    } else {
        entry.before(piece);
    }
    const at = text.lastIndexOf('\n');
    line = at < 0 ? line + text : text.slice(at + 1);
    label();
    return piece;
}

// The line being typed is text, and for each character the rule above
// shows as its code, a piece of notation that edits as one character: a
// span that cannot be edited into, and carries the character it stands
// for.  So the line shows, as it is typed, what the program will get, and
// nothing in it can turn the rest around.
function codePiece(c) {
    const mark = document.createElement('span');
    mark.className = 'code';
    mark.contentEditable = 'false';
    mark.dataset.char = c;
    mark.textContent = notation(c);
    return mark;
}

// The text a node of the line stands for.
const real = (node) =>
    node.nodeType === Node.TEXT_NODE
        ? node.data
        : (node.dataset?.char ?? node.textContent);

// The line's text, what the program would get.
const typedText = () => [...entry.childNodes].map(real).join('');

// Where in the line's text a point of the page (node, offset) is: a point
// inside a piece of notation counts as after it.
function offsetOf(node, at) {
    const nodes = [...entry.childNodes];
    let child = node;
    if (node === entry) child = nodes[at];
    else while (child && child.parentNode !== entry) child = child.parentNode;
    let sum = 0;
    for (const n of nodes) {
        if (n === child) {
            if (node === entry) return sum;
            if (n.nodeType === Node.TEXT_NODE) return sum + at;
            return sum + real(n).length;
        }
        sum += real(n).length;
    }
    return sum;
}

// The point of the page at an offset of the line's text, never inside a
// piece of notation.
function pointAt(offset) {
    let rest = offset;
    const nodes = [...entry.childNodes];
    for (const [i, n] of nodes.entries()) {
        const length = real(n).length;
        if (n.nodeType === Node.TEXT_NODE) {
            if (rest <= length) return [n, rest];
        } else if (rest <= 0) {
            return [entry, i];
        }
        rest -= length;
    }
    return [entry, nodes.length];
}

// The field's text, and where its selection starts and ends in it.
function field() {
    const text = typedText();
    const selection = window.getSelection();
    if (!selection.rangeCount || !entry.contains(selection.anchorNode))
        return { text, start: text.length, end: text.length };
    const range = selection.getRangeAt(0);
    return {
        text,
        start: offsetOf(range.startContainer, range.startOffset),
        end: offsetOf(range.endContainer, range.endOffset),
    };
}

// The caret's line in sight, in the terminal and the page.
function inSight() {
    const selection = window.getSelection();
    const box = selection.rangeCount
        ? selection.getRangeAt(0).getBoundingClientRect()
        : null;
    if (!box || (!box.top && !box.bottom)) {
        entry.scrollIntoView({ block: 'nearest' });
        return;
    }
    if (box.bottom > window.innerHeight)
        window.scrollBy(0, Math.ceil(box.bottom - window.innerHeight));
    else if (box.top < 0) window.scrollBy(0, Math.floor(box.top));
}

// Selects the field's text from one place to another, where it has the focus.
function place(from, to = from) {
    if (document.activeElement !== entry) return;
    entry.normalize();
    window.getSelection().setBaseAndExtent(...pointAt(from), ...pointAt(to));
    // Once the page is laid out anew, not in the middle of a paste.
    requestAnimationFrame(inSight);
}

// The line as text nodes and pieces of notation.
function rendered(text) {
    const nodes = [];
    let last = 0;
    for (const m of text.matchAll(unseen)) {
        if (m.index > last) nodes.push(text.slice(last, m.index));
        nodes.push(codePiece(m[0]));
        last = m.index + m[0].length;
    }
    if (last < text.length) nodes.push(text.slice(last));
    return nodes;
}

// Sets the field's text, with the caret at the given place.
function fill(text, caret = text.length) {
    entry.replaceChildren(...rendered(text));
    place(caret);
}

// The field keeps its caret when the focus leaves it and comes back from
// elsewhere (a tap on the terminal, Tab, a copy from another field), as a
// text field does; a click in it puts the caret where it clicked.
let caret = null;
entry.addEventListener('blur', () => {
    const { start: from, end: to } = field();
    caret = [from, to];
});
entry.addEventListener('pointerdown', () => {
    caret = null;
});
entry.addEventListener('focus', () => {
    if (caret) place(...caret);
});

// Puts the caret back in the line where the selection went elsewhere.
function caretBack() {
    if (!entry.contains(window.getSelection().anchorNode))
        place(...(caret || [typedText().length]));
}

// Gives the line the focus, and a caret even where it had the focus already.
function focusLine() {
    entry.focus();
    caretBack();
}

// Hands bytes to the program, or null for the end of the input.
function hand(bytes) {
    session.ready.push(bytes);
    if (session.wake) session.wake();
}

async function read(s, max) {
    while (!s.ready.length && !s.interrupted)
        await new Promise((resolve) => {
            s.wake = resolve;
        });
    if (s.interrupted) return null;
    const chunk = s.ready[0];
    if (chunk === null) {
        s.ready.shift();
        return new Uint8Array(0);
    }
    if (chunk.length > max) {
        s.ready[0] = chunk.subarray(max);
        return chunk.subarray(0, max);
    }
    s.ready.shift();
    return chunk;
}

// Hands over lines as typed, each with its line end, and echoes them as one
// piece.  A large paste is echoed without being read out, and the status
// says what it was instead.
function submit(lines) {
    const text = lines.map((l) => `${l}\n`).join('');
    const echo = show(text, 'typed');
    const parts = [];
    if (lines.length > SPOKEN_LINES) {
        echo.setAttribute('aria-hidden', 'true');
        parts.push(['pasted', lines.length]);
    }
    // A Persian keyboard's digits, which rowsums does not read as digits:
    // told now, and again with the run's end.
    if (/[\u06f0-\u06f9\u0660-\u0669]/.test(text)) {
        parts.push(['digits']);
        session.digits = true;
    }
    if (parts.length) tell(...parts);
    for (const l of lines) hand(encoder.encode(`${l}\n`));
}

function endInput() {
    const partial = typedText();
    fill('');
    if (partial) {
        show(partial, 'typed');
        hand(encoder.encode(partial));
    } else {
        hand(null);
    }
}

function interrupt(s) {
    s.interrupted = true;
    if (s.wake) s.wake();
}

// Ctrl-C and Ctrl-D by the key's letter where the layout has Latin letters,
// else by its place (a Persian or Russian layout), and never in the middle
// of a composition.
function control(e) {
    if (!e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return null;
    if (e.isComposing || e.keyCode === 229) return null;
    if (/^[a-z]$/i.test(e.key)) return e.key.toLowerCase();
    return { KeyC: 'c', KeyD: 'd' }[e.code] || null;
}

entry.addEventListener('keydown', (e) => {
    // Typing goes into the line even when the selection went elsewhere;
    // a shortcut (a copy) leaves it where it is.
    if (!e.ctrlKey && !e.metaKey && !e.altKey) caretBack();
    const key = control(e);
    if (key === 'd') {
        e.preventDefault();
        endInput();
    } else if (key === 'c' && !String(window.getSelection())) {
        e.preventDefault();
        show(`${typedText()}^C\n`, 'typed');
        fill('');
        interrupt(session);
    }
});

// Pasted or dropped text comes in as plain text, and a line end in it hands
// over the line it ends: what follows the last line end stays in the field,
// with what stood after the selection; tabs stay whitespace.
function insert(text) {
    const { text: now, start: from, end: to } = field();
    const lines = (now.slice(0, from) + text).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    if (lines.length) submit(lines);
    fill(rest + now.slice(to), rest.length);
}

// Enter hands over the whole line, wherever the caret is; in the middle of
// a composition, once the composition has ended, so that what is handed
// over is what the input method committed, never half of it.
let composing = false; // as the composition events say, which some keys do not
let enterAfterComposition = false;
function enter() {
    const typed = typedText();
    fill('');
    submit([typed]);
}

// The character before or after the caret, where it is one the line shows
// as its code: removed whole, by one Backspace or Delete.
function codeBeside(backward) {
    const { text, start: from, end: to } = field();
    if (from !== to) return null;
    const near = backward ? text.slice(0, from) : text.slice(from);
    const all = [...near.matchAll(unseen)];
    const m = backward ? all[all.length - 1] : all[0];
    if (
        !m ||
        (backward ? m.index + m[0].length !== near.length : m.index !== 0)
    )
        return null;
    return backward
        ? { text, from: from - m[0].length, to: from }
        : { text, from, to: from + m[0].length };
}

entry.addEventListener('beforeinput', (e) => {
    const text = e.data ?? e.dataTransfer?.getData('text/plain') ?? '';
    if (
        e.inputType === 'insertParagraph' ||
        e.inputType === 'insertLineBreak'
    ) {
        e.preventDefault();
        if (e.isComposing || composing) enterAfterComposition = true;
        else enter();
    } else if (e.inputType.startsWith('format')) {
        e.preventDefault();
    } else if (
        e.inputType === 'deleteContentBackward' ||
        e.inputType === 'deleteContentForward'
    ) {
        const at = codeBeside(e.inputType === 'deleteContentBackward');
        if (!at) return;
        e.preventDefault();
        fill(at.text.slice(0, at.from) + at.text.slice(at.to), at.from);
    } else if (/[\r\n]/.test(text) && e.cancelable) {
        // Typed, dictated, replaced, dropped or pasted: a line end hands
        // over the line it ends.
        e.preventDefault();
        insert(text);
    }
});

// Whatever else the browser put into the line (an input method's text, a
// line end that came another way) is shown by the rule at once, and a line
// end in it hands over the line it ends, as a paste does.
const plain = (n) =>
    n.nodeType === Node.TEXT_NODE
        ? !/[\r\n]/.test(n.data) && !n.data.match(unseen)
        : n.classList?.contains('code');
function tidy(inserted) {
    if ([...entry.childNodes].every(plain)) return;
    let { text, start: from } = field();
    // The line held no line end before this input, so one more than it
    // brought is the browser's own, put after a last line end to draw the
    // empty line after it (Chromium's): not a line of the user's.
    const ends = (t) => (t.match(/\r\n|\r|\n/g) || []).length;
    if (typeof inserted === 'string' && ends(text) > ends(inserted)) {
        const placeholder = text.lastIndexOf('\n');
        text = text.slice(0, placeholder) + text.slice(placeholder + 1);
        if (from > placeholder) from--;
    }
    const lines = text.split(/\r\n|\r|\n/);
    const rest = lines.pop();
    if (lines.length) submit(lines);
    fill(rest, Math.max(0, from - (text.length - rest.length)));
}
entry.addEventListener('input', (e) => {
    if (!e.isComposing && !composing) tidy(e.data);
});
entry.addEventListener('compositionstart', () => {
    composing = true;
});
entry.addEventListener('compositionend', () => {
    composing = false;
    // After the input the composition's end brings, where it brings one.
    setTimeout(() => {
        tidy();
        if (enterAfterComposition) {
            enterAfterComposition = false;
            enter();
        }
    });
});

// A copy or a cut of the line gives the characters it holds, not their
// notation.
for (const kind of ['copy', 'cut'])
    entry.addEventListener(kind, (e) => {
        const { text, start: from, end: to } = field();
        if (from === to || !e.clipboardData) return;
        e.preventDefault();
        e.clipboardData.setData('text/plain', text.slice(from, to));
        if (kind === 'cut') fill(text.slice(0, from) + text.slice(to), from);
    });

entry.addEventListener('paste', (e) => {
    if (!e.clipboardData) return;
    e.preventDefault();
    insert(e.clipboardData.getData('text/plain'));
});

// A tap or click on the terminal is a tap on the line, unless it selected
// text to copy.
terminal.addEventListener('click', () => {
    if (!String(window.getSelection()) && entry.isContentEditable) focusLine();
});

end.addEventListener('click', () => {
    if (session) {
        endInput();
        focusLine();
    }
});

function editable(on) {
    entry.contentEditable = on ? 'plaintext-only' : 'false';
    entry.setAttribute('aria-disabled', String(!on));
    entry.hidden = !on;
    end.disabled = !on;
}

// The service worker keeps the page for offline use and fetches a new
// release for the next visit; the manifest and its icon make it an app.
// They are asked for only once the first prompt shows, so that nothing
// competes with the first visit; and as this page has all it needs by then,
// it tells a new release that has come that it may take over for the next
// load.  Opened as a file, the page has no worker and is no app.
function keep() {
    if (!location.protocol.startsWith('http')) return;
    for (const [rel, href] of [
        ['manifest', 'manifest.webmanifest'],
        ['apple-touch-icon', 'icon-192.png'],
    ])
        document.head.append(
            Object.assign(document.createElement('link'), { rel, href }),
        );
    if (!('serviceWorker' in navigator)) return;
    const takeOver = (worker) => worker && worker.postMessage('take over');
    navigator.serviceWorker.register('sw.js').then(
        (registration) => {
            takeOver(registration.waiting);
            registration.addEventListener('updatefound', () => {
                const worker = registration.installing;
                worker.addEventListener('statechange', () => {
                    if (worker.state === 'installed') takeOver(worker);
                });
            });
        },
        () => {},
    ); // without it, the page works as it did: online
}

async function start(program) {
    if (session) interrupt(session);
    const s = { ready: [], wake: null, interrupted: false };
    const decoders = { 1: new TextDecoder(), 2: new TextDecoder() };
    const pending = []; // output not yet shown: { kind, text }
    session = s;
    terminal.append(entry); // out of the log, which starts afresh
    log.textContent = '';
    line = '';
    label();
    tell();
    fill('');
    caret = null;
    editable(true);
    entry.focus();
    let ending;
    try {
        const code = await run(program, {
            read: (max) => read(s, max),
            write: (fd, bytes) => {
                if (session !== s) return;
                // What the program writes before it next waits (or ends)
                // is one piece to a stream: a matrix and its sums come in
                // four writes, and are heard as one.
                const kind = fd === 2 ? 'stderr' : 'stdout';
                const text = decoders[fd].decode(bytes, { stream: true });
                const last = pending[pending.length - 1];
                if (last && last.kind === kind) last.text += text;
                else pending.push({ kind, text });
                if (last) return; // its flush is on its way
                queueMicrotask(() => {
                    for (const p of pending.splice(0))
                        if (session === s) show(p.text, p.kind);
                    if (!kept) keep();
                    kept = true;
                });
            },
        });
        ending = ['ended', code];
    } catch {
        ending = ['stopped'];
    }
    if (session !== s) return; // run again before it ended
    const focused = document.activeElement === entry;
    editable(false);
    tell(ending, ...(s.digits ? [['digits']] : []));
    if (focused) again.focus();
}

// Why the program cannot start: the word for it in words.js.
class Unstartable extends Error {}

// Bytes from base64: in one call where the browser has it (a sixth of the
// time atob and a loop take in Chromium, on every visit), else with atob
// and a plain loop (Uint8Array.from with a function takes several times as
// long again).
function decoded(base64) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
}

// The program, from the page's own block of base64.
async function load() {
    try {
        return await WebAssembly.compile(
            decoded(document.getElementById('program').textContent),
        );
    } catch {
        // The smallest module there is: if the browser refuses even that,
        // it is the browser that will not run WebAssembly here, not the
        // program.
        const forbidden = await WebAssembly.compile(
            new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]),
        ).then(
            () => false,
            () => true,
        );
        throw new Unstartable(forbidden ? 'forbidden' : 'damaged');
    }
}

window.rowsumsRan = true; // for boot.js

// The switch to the other language: at once, without a reload or a word to
// the run going on, and kept for the next visit where storage allows.
function speak() {
    language.textContent = say().switchTo;
    language.lang = say() === words.fa ? 'en' : 'fa';
    if (!session) entry.setAttribute('aria-label', say().starting);
    else label();
    tell(...told);
}
language.addEventListener('click', () => {
    const next = document.documentElement.lang === 'fa' ? 'en' : 'fa';
    window.rowsumsLanguage(next);
    try {
        localStorage.setItem('rowsums-language', next);
    } catch {
        // storage refused: the choice holds for this visit
    }
    speak();
});
language.hidden = false;
speak();

if (typeof WebAssembly !== 'object') {
    tell(['noWebAssembly']);
} else {
    tell(['loading']);
    load().then(
        (program) => {
            again.disabled = false;
            again.addEventListener('click', () => start(program));
            start(program);
        },
        (e) => tell([e instanceof Unstartable ? e.message : 'failed']),
    );
}
