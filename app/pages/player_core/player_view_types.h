#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmoro {

// What the information block shows of a video, with this client's names (the service's
// spellings stay in the records).
struct UploaderView {
    Q_GADGET
    QML_VALUE_TYPE(uploaderView)
    Q_PROPERTY(QString pic MEMBER pic)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString badge MEMBER badge)
public:
    QString pic, name, badge;
    bool operator==(const UploaderView&) const = default;
};

struct VideoInfoView {
    Q_GADGET
    QML_VALUE_TYPE(videoInfoView)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString score MEMBER score)
    Q_PROPERTY(QString poster MEMBER poster)
    Q_PROPERTY(QString addedAt MEMBER addedAt)
    Q_PROPERTY(QString director MEMBER director)
    Q_PROPERTY(QString actors MEMBER actors)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(bool hasUploader MEMBER hasUploader)
    Q_PROPERTY(velmoro::UploaderView uploader MEMBER uploader)
public:
    QString name, title, score, poster, addedAt, director, actors, summary;
    QStringList tags; // without empty ones
    bool hasUploader = false;
    UploaderView uploader;
    bool operator==(const VideoInfoView&) const = default;
};

// A list of records for a view: the roles are fixed when the model is made, so a delegate that
// asks for a role it does not have fails to load instead of showing nothing.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit RecordListModel(QList<QByteArray> roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_rows.size()); }

    // Each row holds one value per role, in the order of the roles.
    void setRows(QList<QVariantList> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<QVariantList> m_rows;
};

} // namespace velmoro
