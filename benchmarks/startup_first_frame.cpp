// Time from process start to the first video frame on screen for the 1080p
// fixture, for TavrelPlayer and, on the same file, for the mpv command line
// (`mpv --no-config --vo=gpu --gpu-sw --frames=1`, which exits once it has
// shown one frame, so its time also holds its teardown).
//
// Run under a display, for example:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/benchmarks/startup_first_frame
//
// The player is measured in a child process (this program run again with
// TAVREL_BENCH_CHILD set): the parent starts the clock before starting the
// child and stops it when the child reports the first swap that showed a frame.

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <qcoro/qcorotask.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Renderer/MPVVideoView.h"
#include "Platform/CFormat.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"

Q_IMPORT_QML_PLUGIN(TavrelPlayerPlugin)

namespace {

constexpr const char* kChildVariable = "TAVREL_BENCH_CHILD";
constexpr const char* kFirstFrameLine = "FIRST_FRAME";
constexpr int kRuns = 3;

QCoro::Task<> loadAndPlay(MPVDecoder* decoder, QString path)
{
    try {
        co_await decoder->load(QFile::encodeName(path));
    } catch (const MPVError& error) {
        std::fprintf(stderr, "load failed: %s\n", error.what());
        QCoreApplication::exit(2);
        co_return;
    }
    decoder->setMPVFlag(mpvnames::kPause, false);
}

int runChild(int argc, char** argv, const QString& path)
{
    TavrelPlayerApp::prepareProcess();
    QApplication app(argc, argv);
    TavrelPlayerApp::configureApplication("bench");
    TavrelPlayerApp player;
    if (!player.start())
        return 1;
    QQuickWindow* window = player.playerWindow();
    auto* view = window->findChild<MPVVideoView*>();
    std::atomic<bool> reported{false};
    // frameSwapped comes from the scene graph's render thread, after the
    // swap of a frame whose nodes were synchronised with the view's texture.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (view->framesShown() > 0 && !reported.exchange(true)) {
                std::printf("%s\n", kFirstFrameLine);
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    loadAndPlay(player.delegate()->engine()->decoder(), path);
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from starting the process until `done` says so, or -1.
template <typename Done>
double timeProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env, Done done)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    const double ms = done(process, clock);
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(30000))
        process.kill();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const QString fixtures = QStringLiteral(TAVREL_FIXTURES_DIR);
    const QString file = QDir(fixtures).absoluteFilePath(QStringLiteral("video1080.mp4"));

    if (qEnvironmentVariableIsSet(kChildVariable))
        return runChild(argc, argv, file);

    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(file)) {
        if (QProcess::execute(QStringLiteral(TAVREL_FIXTURE_SCRIPT), {fixtures}) != 0) {
            std::fprintf(stderr, "could not make the fixtures in %s\n", qPrintable(fixtures));
            return 1;
        }
    }

    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    std::vector<double> player;
    for (int i = 0; i < kRuns; ++i) {
        player.push_back(timeProcess(QCoreApplication::applicationFilePath(), {}, childEnv,
                                     [](QProcess& p, QElapsedTimer& clock) {
                                         QByteArray out;
                                         while (p.waitForReadyRead(30000)) {
                                             out += p.readAllStandardOutput();
                                             if (out.contains(kFirstFrameLine))
                                                 return double(clock.nsecsElapsed()) / 1e6;
                                         }
                                         return -1.0;
                                     }));
    }

    std::vector<double> mpv;
    const QStringList mpvArgs{QStringLiteral("--no-config"), QStringLiteral("--vo=gpu"), QStringLiteral("--gpu-sw"),
                              QStringLiteral("--frames=1"), QStringLiteral("--really-quiet"), file};
    for (int i = 0; i < kRuns; ++i) {
        mpv.push_back(timeProcess(QStringLiteral("mpv"), mpvArgs, QProcessEnvironment::systemEnvironment(),
                                  [](QProcess& p, QElapsedTimer& clock) {
                                      // Without a sound device mpv ends with status 2
                                      // after its frame; only a crash or a hang counts.
                                      if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
                                          return -1.0;
                                      return double(clock.nsecsElapsed()) / 1e6;
                                  }));
    }

    auto list = [](const std::vector<double>& v) {
        std::string s;
        for (double ms : v)
            s += cformat("%s%.1f", s.empty() ? "" : ", ", ms);
        return s;
    };
    std::printf("start to first frame, %s (1920x1080), %d runs\n", qPrintable(QFileInfo(file).fileName()), kRuns);
    std::printf("  TavrelPlayer:                    median %8.1f ms  (%s)\n", median(player), list(player).c_str());
    std::printf("  mpv --vo=gpu --gpu-sw --frames=1: median %8.1f ms  (%s; until exit)\n", median(mpv),
                list(mpv).c_str());
    return 0;
}
