// What the page says in its own voice, in English and in Persian: each
// sentence a function of what it tells.  The words the page shows before
// its script runs are in index.html, both languages side by side, and
// boot.js has its own sentence and the title.

// Numbers inside Persian sentences are written in Persian digits.
const persian = (n) => String(n).replace(/\d/g, (d) => '۰۱۲۳۴۵۶۷۸۹'[d]);

const browsers = {
    en: 'a current Chrome, Edge, Firefox or Safari',
    // A right-to-left mark after each comma keeps it on its reading side
    // between two Latin names, wherever the line breaks.
    fa: 'نسخهٔ به‌روز Chrome،\u200f Edge،\u200f Firefox یا Safari',
};

// What each exit status of a run means: 0 and 1 as rowsums.1 says, 130 as
// a shell gives it for a program stopped with Ctrl-C.
export const meanings = {
    en: {
        0: 'no error',
        1: 'an entry could not be read, or the output could not be written',
        // A hyphen no line breaks at: a key's name is never split.
        130: 'stopped with Ctrl\u2011C',
    },
    fa: {
        0: 'بدون خطا',
        1: 'یکی از درایه‌ها خوانده نشد یا خروجی نوشته نشد',
        130: 'با Ctrl+C متوقف شد',
    },
};

export const words = {
    en: {
        switchTo: 'فارسی',
        starting: 'rowsums is starting',
        input: 'input',
        over: 'rowsums has ended',
        // What an error's mark is called where the style cannot say it
        // (page.css says it everywhere else).
        error: 'error:',
        loading: 'rowsums is loading.',
        ended: (code) =>
            code in meanings.en
                ? `rowsums ended with exit status ${code}: ${meanings.en[code]}.`
                : `rowsums ended with exit status ${code}.`,
        stopped:
            'rowsums stopped: the page could not go on running it. ' +
            'Run it again, or reload the page.',
        pasted: (lines) => `Pasted ${lines} lines.`,
        exit: (code) => `Exit status ${code}: ${meanings.en[code]}.`,
        digits:
            'rowsums reads the digits 0123456789 only, not ۰۱۲۳۴۵۶۷۸۹ ' +
            '(Persian), ٠١٢٣٤٥٦٧٨٩ (Arabic) or full-width digits. Switch ' +
            'the keyboard to English to type them.',
        invisible:
            'The line holds a character that cannot be seen, shown as a code ' +
            'such as <U+200F> (a mark that comes with copied Persian text, a ' +
            'joiner or a no-break space): rowsums stops reading the number ' +
            'there. Delete it with Backspace.',
        notNumber:
            'rowsums reads whole numbers only: the digits 0–9, with a + or - ' +
            'before them if need be, and spaces between entries.',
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
            'This page works, but it cannot be kept for offline use: the ' +
            "site's host added something to it (an ad or a script, say) on " +
            'its way to your browser.',
    },
    fa: {
        switchTo: 'English',
        starting: 'rowsums در حال راه‌اندازی است',
        input: 'ورودی',
        over: 'اجرای rowsums تمام شده است',
        error: 'خطا:',
        loading: 'rowsums در حال بارگذاری است.',
        ended: (code) =>
            code in meanings.fa
                ? `اجرای rowsums تمام شد (کد خروج ${persian(code)}: ${meanings.fa[code]}).`
                : `اجرای rowsums تمام شد (کد خروج ${persian(code)}).`,
        stopped:
            'rowsums متوقف شد: صفحه نتوانست اجرای آن را ادامه دهد. ' +
            '«اجرای دوباره» را بزنید یا صفحه را دوباره بارگذاری کنید.',
        pasted: (lines) => `${persian(lines)} خط جای‌گذاری شد.`,
        exit: (code) => `کد خروج ${persian(code)}: ${meanings.fa[code]}.`,
        digits:
            'rowsums فقط رقم‌های 0123456789 را می‌خواند، نه ۰۱۲۳۴۵۶۷۸۹ ' +
            '(فارسی)، ٠١٢٣٤٥٦٧٨٩ (عربی) یا رقم‌های تمام‌عرض. ' +
            'برای نوشتن عدد، زبان صفحه‌کلید را به انگلیسی تغییر دهید.',
        invisible:
            'در این خط نویسه‌ای نادیدنی هست که به شکل کدی مانند <U+200F> ' +
            'نشان داده شده (نشانه‌ای که با متن فارسیِ کپی‌شده می‌آید، ' +
            'نیم‌فاصله یا فاصلهٔ نشکن): rowsums خواندن عدد را همان‌جا متوقف ' +
            'می‌کند. آن را با Backspace پاک کنید.',
        notNumber:
            'rowsums فقط عدد صحیح می‌خواند: رقم‌های 0 تا 9، در صورت نیاز با ' +
            '+ یا - پیش از آن‌ها، و فاصله میان درایه‌ها.',
        noWebAssembly:
            'این مرورگر نمی‌تواند rowsums را اجرا کند، چون از WebAssembly ' +
            `پشتیبانی نمی‌کند. این صفحه را در ${browsers.fa} باز کنید؛ ` +
            'اگر مرورگرتان یکی از همین‌هاست، شاید WebAssembly در تنظیماتش ' +
            'غیرفعال شده باشد.',
        forbidden:
            'rowsums اجرا نشد: این مرورگر اجازه نمی‌دهد صفحه برنامه‌اش را ' +
            'اجرا کند (یا تنظیمات مرورگر جلوی آن را گرفته، یا کلیدواژهٔ ' +
            "'wasm-unsafe-eval' این صفحه را نمی‌شناسد). این صفحه را در " +
            `${browsers.fa} باز کنید.`,
        damaged:
            'rowsums بارگذاری نشد: این مرورگر نمی‌تواند برنامهٔ این صفحه ' +
            'را اجرا کند (شاید فایل آن خراب شده باشد). صفحه را دوباره ' +
            'بارگذاری کنید؛ اگر مشکل برطرف نشد، ایراد از خود سایت است.',
        failed: 'rowsums اجرا نشد. صفحه را دوباره بارگذاری کنید.',
        changed:
            'این صفحه کار می‌کند، اما نمی‌توان آن را برای استفادهٔ آفلاین ' +
            '(بدون اینترنت) ذخیره کرد: سایت میزبان پیش از رسیدن صفحه به ' +
            'مرورگر شما چیزی (مثلاً تبلیغ یا اسکریپت) به آن افزوده است.',
    },
};

// The page's own words, in the language boot.js or the switch chose.
export const pageWords = () =>
    words[document.documentElement.lang === 'fa' ? 'fa' : 'en'];
