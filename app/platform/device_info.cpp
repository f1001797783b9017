#include "device_info.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

namespace velmoro {
namespace {
QString readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}
} // namespace

DeviceInfo DeviceInfo::current() {
    DeviceInfo info;
    // The firmware's product name is the closest thing a PC has to a model identifier.
    info.model = readFirstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (info.model.isEmpty()) info.model = readFirstLine(QStringLiteral("/sys/firmware/devicetree/base/model"));
    info.osRelease = QSysInfo::productVersion();
    if (info.osRelease == QLatin1String("unknown")) info.osRelease.clear();
    info.systemGuid = QString::fromLatin1(QSysInfo::machineUniqueId());
    return info;
}

PackageInfo PackageInfo::current() {
    PackageInfo info;
    info.appName = QString::fromLatin1(build::kAppName);
    info.packageName = QCoreApplication::organizationName().isEmpty()
                           ? info.appName
                           : QCoreApplication::organizationName() + QLatin1Char('.') + info.appName;
    info.version = QString::fromLatin1(build::kAppVersion);
    return info;
}

} // namespace velmoro
