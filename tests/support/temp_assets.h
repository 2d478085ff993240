#pragma once
// A throwaway asset folder for one test: what is written into it is what the asset bundle lists.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempAssets {
public:
    TempAssets();
    ~TempAssets();
    QString directory() const { return m_dir.path(); }
    // path as the manifest lists it: "assets/<relative path>". The bundle and the outline cache read afresh.
    void write(const QString &path, const QByteArray &bytes);

private:
    void reset();
    QTemporaryDir m_dir;
};
