// The settings dialog and the about box under a real X server with a real
// window manager, which frames a window some time after it is shown (later
// still on a busy machine). The program starts its own Xvfb and window
// manager; without them every test skips and says why.
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/about/about.h"
#include "app/settings/settings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <memory>

namespace {

// Xvfb on a display of its own choosing, with a window manager on it.
class WindowManagerSession {
public:
    WindowManagerSession() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            reason = QStringLiteral("Xvfb is not installed (xvfb)");
            return;
        }
        if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                               QStringLiteral("/platforms/libqxcb.so"))) {
            reason = QStringLiteral("Qt's X11 platform plugin is missing (qt6-qpa-plugins)");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
            reason = QStringLiteral("xprop is not installed (x11-utils)");
            return;
        }
        for (const char* name : {"openbox", "xfwm4"}) {
            wmProgram = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!wmProgram.isEmpty())
                break;
        }
        if (wmProgram.isEmpty()) {
            reason = QStringLiteral("no window manager is installed (openbox or xfwm4)");
            return;
        }
        // -displayfd names the display it took, so parallel runs never collide.
        m_server.start(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec %1 -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp").arg(xvfb)});
        QByteArray number;
        QElapsedTimer t;
        t.start();
        while (!number.contains('\n') && t.elapsed() < 15000 && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(200);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n')) {
            reason = QStringLiteral("Xvfb did not start");
            return;
        }
        display = u':' + QString::fromLatin1(number.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.start(wmProgram, {});
        if (!m_wm.waitForStarted(10000) || !managing(env)) {
            reason = QStringLiteral("the window manager %1 did not start").arg(wmProgram);
            return;
        }
        ready = true;
    }
    ~WindowManagerSession() {
        for (QProcess* p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            resume();
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    // True once a window manager has announced itself on the root window.
    static bool managing(const QProcessEnvironment& env) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000) {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // A window manager that does not answer for a while: stopped, then let go.
    void pause() {
        if (m_wm.processId() > 0)
            ::kill(pid_t(m_wm.processId()), SIGSTOP);
    }
    void resume() {
        if (m_wm.processId() > 0)
            ::kill(pid_t(m_wm.processId()), SIGCONT);
    }

    bool ready = false;
    QString reason;
    QString display;
    QString wmProgram;

private:
    QProcess m_server;
    QProcess m_wm;
};

WindowManagerSession* g_session = nullptr;

// The placement rule on outer frames: centred, truncating toward zero.
QPoint rule(const QRect& main, const QRect& own, bool keepOnScreen) {
    int left = main.x() + (main.width() - own.width()) / 2;
    int top = main.y() + (main.height() - own.height()) / 2;
    if (keepOnScreen) {
        left = std::max(0, left);
        top = std::max(0, top);
    }
    return {left, top};
}

QString x11Output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The outer frame of a window as the X server and the window manager have
// it (not as Qt last heard of it): the client's place on the screen widened
// by the frame extents the window manager announces; empty until it has.
QRect xFrame(QWidget* w) {
    const QString id = QString::number(w->winId());
    const QString info = x11Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                       field("Height"));
    const QString extents =
        x11Output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch() || client.isEmpty())
        return {};
    // left, right, top, bottom
    return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
}

// Waits until the window manager has framed w and nothing has moved for a
// while; gives the frame then, or an empty rectangle.
QRect settledFrame(QWidget* w) {
    QElapsedTimer t;
    t.start();
    QRect last;
    qint64 stableSince = 0;
    while (t.elapsed() < 5000) {
        QTest::qWait(30);
        const QRect now = xFrame(w);
        if (now != last || now.isEmpty()) {
            last = now;
            stableSince = t.elapsed();
        } else if (t.elapsed() - stableSince > 400) {
            return now;
        }
    }
    return {};
}

} // namespace

class TestPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup() { m_box.reset(); }

    void firstShowsArePlacedRight_data();
    void firstShowsArePlacedRight();

private:
    std::unique_ptr<AppDataSandbox> m_box;
};

void TestPlacement::init() {
    if (!g_session->ready)
        QSKIP(qPrintable(g_session->reason));
    m_box = std::make_unique<AppDataSandbox>();
}

void TestPlacement::firstShowsArePlacedRight_data() {
    QTest::addColumn<bool>("about");
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<int>("busyMs"); // how long the window manager does not answer, at most
    QTest::newRow("settings, window manager at ease") << false << QPoint(300, 200) << 0;
    QTest::newRow("settings, busy window manager") << false << QPoint(300, 200) << 400;
    // The 900 px dialog over a main window near the screen's right edge.
    QTest::newRow("settings, main window at the right") << false << QPoint(880, 100) << 400;
    QTest::newRow("about, window manager at ease") << true << QPoint(400, 150) << 0;
    QTest::newRow("about, busy window manager") << true << QPoint(400, 150) << 400;
}

// Twenty first showings in a row, each of a dialog made afresh: every one
// stands where the rule puts its outer frame once the window manager has
// framed it, whether the window manager answered at once or late.
void TestPlacement::firstShowsArePlacedRight() {
    QFETCH(bool, about);
    QFETCH(QPoint, mainAt);
    QFETCH(int, busyMs);
    auto f = createWindows();
    f->move(mainAt);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    const QRect main = settledFrame(f.get());
    QVERIFY2(!main.isEmpty(), "the main window was never framed");
    QVERIFY2(main != f->geometry(), "the window manager puts no frame around the main window");

    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<QDialog> dialog;
        if (about)
            dialog = std::make_unique<TForm3>(f.get());
        else
            dialog = std::make_unique<TForm2>(f.get(), f->savedClauses(),
                                              [&f]() -> QPrinter& { return f->printer(); });
        if (busyMs > 0)
            g_session->pause();
        dialog->show();
        if (busyMs > 0) {
            QTest::qWait(int(QRandomGenerator::global()->bounded(busyMs)));
            g_session->resume();
        }
        const QRect own = settledFrame(dialog.get());
        QVERIFY2(!own.isEmpty(), qPrintable(QStringLiteral("showing %1 was never framed").arg(i + 1)));
        const QPoint expected = rule(main, own, !about);
        QVERIFY2(own.topLeft() == expected, qPrintable(QStringLiteral("showing %1: frame at %2, %3, the rule "
                                                                      "says %4, %5 (frame %6 x %7)")
                                                           .arg(i + 1)
                                                           .arg(own.x())
                                                           .arg(own.y())
                                                           .arg(expected.x())
                                                           .arg(expected.y())
                                                           .arg(own.width())
                                                           .arg(own.height())));
        dialog->hide();
    }
}

int main(int argc, char** argv) {
    WindowManagerSession session;
    g_session = &session;
    if (session.ready) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", session.display.toLocal8Bit());
    }
    QApplication app(argc, argv);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
