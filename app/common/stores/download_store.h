#pragma once

#include "common/utils/registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace velmoro {

// The folder downloads go to, persisted under "download_path".
class DownloadStore : public QObject, public Registered<DownloadStore> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    VELMORO_QML_REGISTERED_SINGLETON(DownloadStore)
    Q_PROPERTY(QString downloadPath READ downloadPath NOTIFY downloadPathChanged)
    // What is wrong with the folder, as a translation key; "" when downloads can go there.
    Q_PROPERTY(QString folderIssue READ folderIssue NOTIFY folderIssueChanged)
public:
    // Missing: not there and cannot be made; Gone: a stored folder not there any more, left
    // unmade (its disk may be unplugged; made anew it would catch downloads on the wrong disk).
    enum FolderCheck { Usable, Missing, NotWritable, NotLocal, Gone };
    Q_ENUM(FolderCheck)
    enum Making { MayMake, MustExist };

    explicit DownloadStore(QObject* parent);

    // The stored folder; the first time the user's Downloads folder (HOME + "/Downloads"),
    // stored for the next start. Only the default folder is made when missing; any other
    // folder gone or read-only since is kept but flagged.
    void loadDownloadPath();
    // The folder used when none is stored: from HOME, the temporary folder without one.
    static QString defaultDownloadPath();
    QString downloadPath() const { return m_downloadPath; }
    QString folderIssue() const { return m_folderIssue; }

    // Whether files can be written in `path`; a missing folder is made first when `making`
    // allows it (the default Downloads folder need not exist yet, nor one just chosen).
    static FolderCheck checkFolder(const QString& path, Making making);
    static QString issueKey(FolderCheck check);

    // Makes `path` the download folder when it is usable and stores it; otherwise keeps the
    // current one. Answers what was found.
    QCoro::Task<FolderCheck> setFolder(QString path);
    // The folder picked in the downloads page: the outcome is toasted.
    Q_INVOKABLE void chooseFolder(const QUrl& folder);

Q_SIGNALS:
    void downloadPathChanged();
    void folderIssueChanged();

private:
    void setPath(const QString& path);
    void setIssue(FolderCheck check);
    QString m_downloadPath;
    QString m_folderIssue;
};

} // namespace velmoro
