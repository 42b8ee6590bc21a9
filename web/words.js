// What the page says in its own voice, in English and in Persian: each
// sentence a function of what it tells.  The words the page shows before
// its script runs are in index.html, both languages side by side, and
// boot.js has its own sentence and the title.

// Numbers inside Persian sentences are written in Persian digits.
const persian = (n) => String(n).replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);

const browsers = {
    en: 'a current Chrome, Edge, Firefox or Safari',
    fa: 'نسخهٔ تازهٔ Chrome، Edge، Firefox یا Safari',
};

export const words = {
    en: {
        switchTo: 'فارسی',
        starting: 'rowsums is starting',
        input: 'input',
        loading: 'rowsums is loading.',
        ended: (code) => `rowsums ended with exit status ${code}.`,
        stopped:
            'rowsums stopped: the page could not go on running it. ' +
            'Run it again, or reload the page.',
        pasted: (lines) => `Pasted ${lines} lines.`,
        digits:
            'rowsums reads the digits 0–9 only, not Persian or Arabic ' +
            'digits such as ۱۲. Most Persian keyboards type 0–9 on a key ' +
            'of their own or with a long press on a digit.',
        noWebAssembly:
            'This browser cannot run rowsums: it has no WebAssembly. Try it ' +
            `in ${browsers.en}; if this is one, its settings may have ` +
            'turned WebAssembly off.',
        forbidden:
            'rowsums could not start: this browser does not let the page run ' +
            'its program (its settings forbid it, or it does not know the ' +
            `page's 'wasm-unsafe-eval'). Try it in ${browsers.en}.`,
        damaged:
            'rowsums could not be loaded: the program in this page is not ' +
            'one this browser can run (it may be damaged). Reload the ' +
            'page; if that does not help, the site needs mending.',
        failed: 'rowsums could not start. Reload the page.',
        changed:
            'This copy of rowsums cannot be kept for offline use: the ' +
            "site's host changed the page on its way here.",
    },
    fa: {
        switchTo: 'English',
        starting: 'rowsums در حال آغاز است',
        input: 'ورودی',
        loading: 'rowsums در حال بارگذاری است.',
        ended: (code) =>
            `اجرای rowsums با وضعیت خروج ${persian(code)} تمام شد.`,
        stopped:
            'rowsums متوقف شد: صفحه نتوانست اجرای آن را ادامه دهد. ' +
            'دوباره اجرایش کنید یا صفحه را دوباره بارگذاری کنید.',
        pasted: (lines) => `${persian(lines)} سطر جای‌گذاری شد.`,
        digits:
            'rowsums فقط رقم‌های 0 تا 9 را می‌خواند، نه رقم‌های فارسی یا ' +
            'عربی مانند ۱۲ را. در بیشتر صفحه‌کلیدهای فارسی، این رقم‌ها ' +
            'کلید جداگانه دارند یا با نگه‌داشتن کلید هر رقم می‌آیند.',
        noWebAssembly:
            'این مرورگر نمی‌تواند rowsums را اجرا کند: WebAssembly ندارد. ' +
            `آن را در ${browsers.fa} باز کنید؛ اگر مرورگرتان یکی از ` +
            'همین‌هاست، شاید WebAssembly در تنظیماتش خاموش شده باشد.',
        forbidden:
            'rowsums اجرا نشد: این مرورگر نمی‌گذارد صفحه برنامه‌اش را ' +
            'اجرا کند (تنظیماتش اجازه نمی‌دهد، یا ' +
            `'wasm-unsafe-eval' صفحه را نمی‌شناسد). آن را در ${browsers.fa} باز کنید.`,
        damaged:
            'rowsums بارگذاری نشد: برنامهٔ درون این صفحه چیزی نیست که ' +
            'این مرورگر بتواند اجرا کند (شاید آسیب دیده باشد). صفحه را ' +
            'دوباره بارگذاری کنید؛ اگر فایده نداشت، سایت باید درست شود.',
        failed: 'rowsums اجرا نشد. صفحه را دوباره بارگذاری کنید.',
        changed:
            'این نسخهٔ rowsums را نمی‌شود برای استفادهٔ آفلاین نگه داشت، ' +
            'چون میزبان سایت صفحه را در راه تغییر داده است.',
    },
};
