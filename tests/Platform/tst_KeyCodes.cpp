/*
 * Checks that a key event turns into a virtual key code and modifier flags that follow the
 * physical key, not the character a layout puts on it. The real-key tests send X key codes over a
 * second connection to the X server; the active KeyWindow converts and records what comes back,
 * and press() picks out the matching record. The synthetic tests skip the server and build
 * QKeyEvent objects by hand. Layout and Caps Lock belong to the X server and outlast a test, so
 * the tests that press keys set their layout first.
 */
#include <memory>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QRasterWindow>
#include <QtTest>

#include "Infrastructure/KeyBinding/KeyBinding.h"
#include "Platform/KeyCodes.h"
#include "support/TestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// A key of the X server pressed or released as a keyboard would.
void fakeKey(Display* display, unsigned keycode, bool down)
{
    // True and False are Xlib macros here. The #undef block below removes them, along with names
    // such as KeyPress that would break QEvent::KeyPress, so this helper has to stay above it.
    XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
}
} // namespace

#undef KeyPress
#undef KeyRelease
#undef None
#undef Bool
#undef True
#undef False

using testsupport::waitUntil;

namespace {

// One recorded key press, already converted. A default Press, with scan code 0 and no virtual
// code, is also what press() returns when nothing arrived.
struct Press
{
    int key = 0;
    quint32 scanCode = 0;
    std::optional<std::uint16_t> virtualCode;
    std::uint64_t flags = 0;
    QString text;
};

// A window that records the key presses the X server sends it.
class KeyWindow : public QRasterWindow
{
public:
    QList<Press> presses;

protected:
    // Converts while the event is being delivered, because the event does not outlive the handler.
    // Modifier keys are recorded as presses of their own, so with Shift held the list has two
    // entries for one tested key.
    void keyPressEvent(QKeyEvent* event) override
    {
        presses.append({event->key(), event->nativeScanCode(), KeyCodes::virtualKeyCode(*event),
                        KeyCodes::modifierFlags(*event), event->text()});
    }
};

} // namespace

// Real key events from the X server (XTest) under real keyboard layouts.
class TestKeyCodes : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<KeyWindow> window;
    Display* display = nullptr;

    void setLayout(const QString& layout)
    {
        QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}), 0);
        // Let the keymap change reach the application.
        QTest::qWait(300);
    }

    // Presses and releases one X key code, with the given modifier keys held.
    Press press(unsigned keycode, const QList<unsigned>& held = {})
    {
        // Records of an earlier call would otherwise satisfy the wait below at once when the same
        // key is pressed twice.
        window->presses.clear();
        // Modifiers go down before the key and come up after it, so the server reports them as
        // held in the key's event.
        for (unsigned m : held)
            fakeKey(display, m, true);
        fakeKey(display, keycode, true);
        fakeKey(display, keycode, false);
        for (unsigned m : held)
            fakeKey(display, m, false);
        // Xlib buffers the fake key requests; without the flush they could stay in this process
        // while the wait runs out.
        XFlush(display);
        // Matching on the scan code, which under X11 is the X key code, passes over the modifiers:
        // press(45, {37}) records 37 first and returns the entry for 45.
        const bool arrived = waitUntil([&] {
            for (const Press& p : std::as_const(window->presses))
                if (p.scanCode == keycode)
                    return true;
            return false;
        });
        if (!arrived)
            return {};
        for (const Press& p : std::as_const(window->presses))
            if (p.scanCode == keycode)
                return p;
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        display = XOpenDisplay(nullptr);
        QVERIFY(display);
        window = std::make_unique<KeyWindow>();
        window->resize(200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The X server sends keys to the focused window, so the first press has to wait until this
        // one is active.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanupTestCase()
    {
        setLayout(QStringLiteral("us"));
        window.reset();
        if (display)
            XCloseDisplay(display);
    }

    // Key code 29 is Y on us and Z on de, yet must give 16 both times. The qtKey column proves
    // that the layout really changed; without it, equal codes could just mean that setxkbmap had
    // no effect.
    void samePhysicalKeyGivesTheSameCodeOnEveryLayout_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<uint>("keycode");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("virtualCode");
        // The layouts move characters; the codes stay with the keys.
        QTest::newRow("us Y") << "us" << 29u << int(Qt::Key_Y) << 16;
        QTest::newRow("de Y position gives Z") << "de" << 29u << int(Qt::Key_Z) << 16;
        QTest::newRow("de Z position gives Y") << "de" << 52u << int(Qt::Key_Y) << 6;
        QTest::newRow("de minus position gives sharp s") << "de" << 20u << int(Qt::Key_ssharp) << 27;
        QTest::newRow("de left bracket position gives Ü") << "de" << 34u << int(Qt::Key_Udiaeresis) << 33;
        QTest::newRow("us Q") << "us" << 24u << int(Qt::Key_Q) << 12;
        QTest::newRow("fr Q position gives A") << "fr" << 24u << int(Qt::Key_A) << 12;
        QTest::newRow("fr A position gives Q") << "fr" << 38u << int(Qt::Key_Q) << 0;
        QTest::newRow("fr semicolon position gives M") << "fr" << 47u << int(Qt::Key_M) << 41;
        QTest::newRow("fr digit one position gives &") << "fr" << 10u << int(Qt::Key_Ampersand) << 18;
        QTest::newRow("fr M position gives comma") << "fr" << 58u << int(Qt::Key_Comma) << 46;
    }
    void samePhysicalKeyGivesTheSameCodeOnEveryLayout()
    {
        QFETCH(QString, layout);
        QFETCH(uint, keycode);
        QFETCH(int, qtKey);
        QFETCH(int, virtualCode);
        setLayout(layout);
        const Press p = press(keycode);
        // Fails first when no press arrived, since the default Press has scan code 0.
        QCOMPARE(p.scanCode, quint32(keycode));
        QCOMPARE(p.key, qtKey);
        QCOMPARE(p.virtualCode, std::optional<std::uint16_t>(std::uint16_t(virtualCode)));
    }

    void everyCharacterKeyIsNamedAsTheUSLayoutShowsIt()
    {
        setLayout(QStringLiteral("us"));
        // The main block of the keyboard, digits row to the bottom row.
        int named = 0;
        for (unsigned keycode = 10; keycode <= 61; ++keycode) {
            const Press p = press(keycode);
            QVERIFY2(p.scanCode == keycode, qPrintable(QStringLiteral("no press for %1").arg(keycode)));
            if (!p.virtualCode)
                continue;
            if (*p.virtualCode == 50) {
                // The backquote key has no name of its own.
                QCOMPARE(keyCodeToString(50), QStringLiteral("Key50"));
                continue;
            }
            const QString name = keyCodeToString(*p.virtualCode);
            // Keys such as Return and Tab produce no printable text, so they drop out here and are
            // checked by name after the loop. For a letter, the text "a" must match the name "A".
            if (p.text.size() == 1 && p.text.at(0).isPrint() && p.text != QLatin1String(" ")) {
                QCOMPARE(name, p.text.toUpper());
                ++named;
            }
        }
        // 26 letters, 10 digits and 10 punctuation keys.
        QCOMPARE(named, 46);
        QCOMPARE(keyCodeToString(*press(36).virtualCode), QStringLiteral("Return"));
        QCOMPARE(keyCodeToString(*press(23).virtualCode), QStringLiteral("Tab"));
        QCOMPARE(keyCodeToString(*press(65).virtualCode), QStringLiteral("Space"));
        QCOMPARE(keyCodeToString(*press(22).virtualCode), QStringLiteral("Delete"));
        QCOMPARE(keyCodeToString(*press(9).virtualCode), QStringLiteral("Esc"));
        QCOMPARE(keyCodeToString(*press(104).virtualCode), QStringLiteral("Enter"));
        QCOMPARE(keyCodeToString(*press(113).virtualCode), QString(QChar(0x2190)));
        QCOMPARE(keyCodeToString(*press(114).virtualCode), QString(QChar(0x2192)));
        QCOMPARE(keyCodeToString(*press(116).virtualCode), QString(QChar(0x2193)));
        QCOMPARE(keyCodeToString(*press(111).virtualCode), QString(QChar(0x2191)));
    }

    // Ctrl gives the command flag and Super the control flag. The column is quint64 because QFETCH
    // needs exactly the column's type, and std::uint64_t is a different one on 64-bit Linux.
    void modifierKeysGiveTheirFlags_data()
    {
        QTest::addColumn<uint>("modifierKey");
        QTest::addColumn<quint64>("flag");
        QTest::newRow("Ctrl is command") << 37u << quint64(KeyCodes::kCommand);
        QTest::newRow("Alt is option") << 64u << quint64(KeyCodes::kOption);
        QTest::newRow("Shift") << 50u << quint64(KeyCodes::kShift);
        QTest::newRow("Super is control") << 133u << quint64(KeyCodes::kControl);
    }
    void modifierKeysGiveTheirFlags()
    {
        QFETCH(uint, modifierKey);
        QFETCH(quint64, flag);
        setLayout(QStringLiteral("us"));
        const Press p = press(45, {modifierKey});
        QCOMPARE(p.virtualCode, std::optional<std::uint16_t>(40));
        QCOMPARE(p.flags, flag);
    }

    // Qt::KeyboardModifiers has no Caps Lock bit, so the flag cannot come from event.modifiers().
    void capsLockComesFromTheNativeState()
    {
        setLayout(QStringLiteral("us"));
        QCOMPARE(press(38).flags, std::uint64_t(0));
        press(66); // Caps Lock on
        const Press locked = press(38);
        QCOMPARE(locked.flags, KeyCodes::kCapsLock);
        QCOMPARE(locked.virtualCode, std::optional<std::uint16_t>(0));
        press(66); // and off again
        QCOMPARE(press(38).flags, std::uint64_t(0));
    }

    // Events built in code carry no scan code, so the Qt key decides, with the keypad modifier
    // telling twins apart: Key_Period is 47 alone and 65 with KeypadModifier. Shift turns the
    // bracket into Key_BraceLeft, which must still give 33.
    void syntheticKeysUseTheQtKeyTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("virtualCode");
        QTest::newRow("A") << int(Qt::Key_A) << 0 << 0;
        QTest::newRow("Y") << int(Qt::Key_Y) << 0 << 16;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0 << 6;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << 49;
        QTest::newRow("return") << int(Qt::Key_Return) << 0 << 36;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 76;
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << 123;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << 126;
        QTest::newRow("left bracket") << int(Qt::Key_BracketLeft) << 0 << 33;
        QTest::newRow("brace is the bracket key") << int(Qt::Key_BraceLeft) << int(Qt::ShiftModifier) << 33;
        QTest::newRow("backslash") << int(Qt::Key_Backslash) << 0 << 42;
        QTest::newRow("period") << int(Qt::Key_Period) << 0 << 47;
        QTest::newRow("keypad period") << int(Qt::Key_Period) << int(Qt::KeypadModifier) << 65;
        QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << 83;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << 53;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << 51;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 122;
    }
    void syntheticKeysUseTheQtKeyTable()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, virtualCode);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(event.nativeScanCode(), quint32(0));
        QCOMPARE(KeyCodes::virtualKeyCode(event), std::optional<std::uint16_t>(std::uint16_t(virtualCode)));
    }

    void keysWithoutACodeHaveNone()
    {
        // The same Qt key gives 33 when it comes from a real key press on the de layout, since the
        // scan code decides there.
        QVERIFY(!KeyCodes::virtualKeyCode(QKeyEvent(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier)));
        QVERIFY(!KeyCodes::virtualKeyCodeForScanCode(0));
        QVERIFY(!KeyCodes::virtualKeyCodeForScanCode(4096));
        // A scan code the table lacks falls back to the Qt key.
        const QKeyEvent media(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, 250, 0, 0);
        QCOMPARE(KeyCodes::virtualKeyCode(media), std::optional<std::uint16_t>(11));
    }
};

QTEST_MAIN(TestKeyCodes)
#include "tst_KeyCodes.moc"
