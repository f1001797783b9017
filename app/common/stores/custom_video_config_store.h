#pragma once

#include "common/models/custom_video_config.h"
#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velmoro {

// The viewer's own opening/ending marks, one record per video, most recently changed first and at
// most 100; persisted under "custom_video_config" as one JSON array.
class CustomVideoConfigStore : public QObject, public Registered<CustomVideoConfigStore> {
    Q_OBJECT
public:
    static constexpr int kLimit = 100;

    explicit CustomVideoConfigStore(QObject* parent = nullptr);

    const QList<CustomVideoConfig>& configList() const { return m_list; }
    // Zeros when the video has no record.
    SkipTag skipTagFor(const QString& vodId) const;
    // A record whose opening or ending is not zero.
    bool hasCustomMarks(const QString& vodId) const;

    // Replaces the video's record (or adds it) at the front, dropping what lies beyond the limit.
    void putFirst(const CustomVideoConfig& config);
    // Whether the video had a record.
    bool removeFor(const QString& vodId);

    void loadConfigList();
    QCoro::Task<> saveConfigList();
    QCoro::Task<> clearConfig();

signals:
    void configListChanged();

private:
    qsizetype indexOf(const QString& vodId) const;
    void setList(QList<CustomVideoConfig> list);

    QList<CustomVideoConfig> m_list;
};

} // namespace velmoro
