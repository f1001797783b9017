#include "my_app.h"

#include "build_config.h"
#include "pages/root/root_page_setup.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickView>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcApp, "MyApp")
}

void MyApp::start(QQuickView& window) {
    window.setTitle(QString::fromLatin1(build::kAppName));
    window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    RootPageSetup::beforeBuild();
    window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmoro/MyApp.qml")));
    for (const QQmlError& error : window.errors()) qCWarning(lcApp).noquote() << error.toString();
    RootPageSetup::afterBuild();
    // The pages go before the controllers they bind to (those are cleared after the loop ends),
    // so no binding is left reading a controller that is gone.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&window] { window.setSource(QUrl()); });
}

} // namespace velmoro
