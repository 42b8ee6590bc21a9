// Runs first, before the page is drawn: puts the page in its reader's
// language, Persian where the browser's languages put Persian (or Dari) before
// English (or where the reader chose it with the page's switch), else
// English, so that nothing is drawn in the other language first.  Then says
// so in plain words if the page's module never ran: the site's policy
// refused it (a header of the host's, made for another release), or the
// browser has no module scripts or could not read this one.  The module
// runs before the document is loaded, and says so (the event rowsums:ran
// on the document); from then on it speaks for itself, and asks for the
// other language with the event rowsums:language.
const titles = {
    en: 'rowsums: row sums of a 2×2 matrix',
    fa: 'rowsums: مجموع سطرهای ماتریس ۲×۲',
};
const descriptions = {
    en: 'Asks for a 2×2 matrix of whole numbers and prints the sum of each row.',
    fa:
        'rowsums چهار درایهٔ یک ماتریس ۲×۲ از عددهای صحیح را می‌گیرد و ' +
        'مجموع هر سطر را چاپ می‌کند.',
};
const notRun = {
    en:
        "rowsums could not start: this browser did not run the page's " +
        'script. Reload the page; if it still does not start, open it in a ' +
        'current Chrome, Edge, Firefox or Safari.',
    fa:
        'rowsums راه‌اندازی نشد: مرورگر اسکریپت این صفحه را اجرا نکرد. ' +
        'صفحه را دوباره بارگذاری کنید؛ اگر باز هم راه‌اندازی نشد، آن را در ' +
        'نسخهٔ به‌روز Chrome،\u200f Edge،\u200f Firefox یا Safari باز کنید.',
};
const blocked = {
    en:
        "rowsums could not start: this site's security policy blocked the " +
        "page's script. The site needs mending; your browser is not the cause.",
    fa:
        'rowsums راه‌اندازی نشد: سیاست امنیتی این سایت جلوی اسکریپت صفحه ' +
        'را گرفت. ایراد از سایت است، نه از مرورگر شما.',
};

// Where the reader's choice of language is kept between visits.
const chosenKey = 'rowsums-language';

// The page's language, and the direction that goes with it.
const useLanguage = (language) => {
    const html = document.documentElement;
    html.lang = language;
    html.dir = language === 'fa' ? 'rtl' : 'ltr';
    document.title = titles[language];
    document
        .querySelector('meta[name="description"]')
        ?.setAttribute('content', descriptions[language]);
};

useLanguage(
    (() => {
        try {
            const chosen = localStorage.getItem(chosenKey);
            if (chosen === 'fa' || chosen === 'en') return chosen;
        } catch {
            // storage refused: the browser's languages decide
        }
        for (const tag of navigator.languages || [navigator.language]) {
            const language = String(tag).toLowerCase().split('-')[0];
            // Dari is Persian as Afghanistan writes it.
            if (language === 'fa' || language === 'prs') return 'fa';
            if (language === 'en') return 'en';
        }
        return 'en';
    })(),
);

// The reader's switch (page.js): the page in the other language at once,
// and kept for the next visit where storage allows.
document.addEventListener('rowsums:language', (e) => {
    useLanguage(e.detail);
    try {
        localStorage.setItem(chosenKey, e.detail);
    } catch {
        // storage refused: the choice holds for this visit
    }
});

// The browser tells of a refusal a little after the parser met the
// script, before or after the document has loaded.
let ran = false;
document.addEventListener('rowsums:ran', () => {
    ran = true;
});
let refused = false;
function explain() {
    if (ran) return;
    const said = refused ? blocked : notRun;
    document.getElementById('status').textContent =
        said[document.documentElement.lang] || said.en;
}
document.addEventListener('securitypolicyviolation', (e) => {
    if (ran || !e.effectiveDirective.startsWith('script-src')) return;
    refused = true;
    if (document.readyState !== 'loading') explain();
});
document.addEventListener('DOMContentLoaded', explain);
