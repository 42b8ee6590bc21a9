// Runs first, before the page is drawn: puts the page in its reader's
// language, Persian where the browser's languages put Persian before
// English (or where the reader chose it with the page's switch), else
// English, so that nothing is drawn in the other language first.  Then says
// so in plain words if the page's module never ran: a browser without
// module scripts, or one that could not read this one.  The module runs
// before the document is loaded, and says so (rowsumsRan); from then on it
// speaks for itself.
const titles = {
    en: 'rowsums: row sums of a 2×2 matrix',
    fa: 'rowsums: مجموع سطرهای ماتریس ۲×۲',
};
const descriptions = {
    en: 'Asks for a 2×2 matrix of whole numbers and prints the sum of each row.',
    fa: 'یک ماتریس صحیح ۲×۲ را می‌پرسد و مجموع هر سطر آن را چاپ می‌کند.',
};
const notRun = {
    en:
        'rowsums could not start: this browser did not run its script. ' +
        'Try it in a current Chrome, Edge, Firefox or Safari.',
    fa:
        'rowsums اجرا نشد: این مرورگر اسکریپت صفحه را اجرا نکرد. این ' +
        'صفحه را در نسخهٔ به‌روز Chrome،\u200f Edge،\u200f Firefox یا ' +
        'Safari باز کنید.',
};

// The page's language, and the direction that goes with it; page.js calls
// it for the switch.
window.rowsumsLanguage = (language) => {
    const html = document.documentElement;
    html.lang = language;
    html.dir = language === 'fa' ? 'rtl' : 'ltr';
    document.title = titles[language];
    document
        .querySelector('meta[name="description"]')
        ?.setAttribute('content', descriptions[language]);
};

window.rowsumsLanguage(
    (() => {
        try {
            const chosen = localStorage.getItem('rowsums-language');
            if (chosen === 'fa' || chosen === 'en') return chosen;
        } catch {
            // storage refused: the browser's languages decide
        }
        for (const tag of navigator.languages || [navigator.language]) {
            const language = String(tag).toLowerCase().split('-')[0];
            if (language === 'fa' || language === 'en') return language;
        }
        return 'en';
    })(),
);

document.addEventListener('DOMContentLoaded', () => {
    if (window.rowsumsRan) return;
    document.documentElement.classList.add('unstartable'); // page.css
    document.getElementById('status').textContent =
        notRun[document.documentElement.lang] || notRun.en;
});
