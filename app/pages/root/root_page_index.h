#pragma once

#include <QMetaType>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

namespace velmoro {

// The twelve sections of the root page, in the order of its content stack.
namespace RootPageIndexEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(RootPageIndex)
    enum Value {
        Discover = 0,
        Category,
        VideoPlayer,
        ShortPlayer,
        ShortVodOverview,
        OneGame,
        Game,
        Account,
        Invite,
        Search,
        About,
        Rank,
    };
    Q_ENUM_NS(Value)
    constexpr int kCount = 12;
} // namespace RootPageIndexEnum
using RootPageIndex = RootPageIndexEnum::Value;

// "RootPageIndex.discover" ...
QString rootPageIndexName(RootPageIndex index);

// Which player the picture-in-picture window shows.
namespace PipSourceEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(PipSource)
    enum Value { VideoPlayer = 0, ShortPlayer };
    Q_ENUM_NS(Value)
} // namespace PipSourceEnum
using PipSource = PipSourceEnum::Value;

QString pipSourceName(PipSource source);

// One entry of the section history: the section and what it was opened with.
struct HistoryItem {
    RootPageIndex pageIndex = RootPageIndex::Discover;
    QVariant args;
    bool operator==(const HistoryItem&) const = default;
    QString toString() const;
};

} // namespace velmoro
