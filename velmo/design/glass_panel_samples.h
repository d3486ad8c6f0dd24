#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The glass panels the gallery shows: one row per set of the five panel
// parameters worth seeing side by side.
class GlassPanelSamples : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the gallery's model")
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DetailRole,
        CornerRadiusRole,
        InteractiveRole,
        SurfaceOpacityRole,
        MoreTransparentRole,
        FrostedRole
    };

    struct Sample {
        QString title;
        double cornerRadius;
        bool interactive;
        double surfaceOpacity;
        bool moreTransparent;
        bool frosted;
    };

    explicit GlassPanelSamples(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "radius 16 · opacity 1 · interactive · frosted"
    static QString detail(const Sample &sample);

private:
    QList<Sample> m_samples;
};

} // namespace velmo
