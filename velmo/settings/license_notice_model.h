/*
 * Declares a read-only list model whose rows are set at construction; with no setter, it has no
 * row changes to announce.
 */
#pragma once

#include "velmo/settings/mac_license_notice.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The About sheet's notice rows, in order.
class LicenseNoticeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The About sheet makes its notices.")

public:
    // Numbering starts above Qt::UserRole to stay clear of Qt's built-in roles.
    enum Role { NameRole = Qt::UserRole + 1, LicenceRole, CopyrightRole, NoticeRole, FullTextURLRole };

    explicit LicenseNoticeModel(QList<MacLicenseNotice> notices, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Refers to the model's own list, so the reference must not outlive the model.
    const QList<MacLicenseNotice> &notices() const { return m_notices; }

private:
    QList<MacLicenseNotice> m_notices;
};

} // namespace velmo
