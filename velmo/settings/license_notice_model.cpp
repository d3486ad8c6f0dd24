/*
 * Presents a fixed list of notices to QML as flat rows. The constructor takes the list, and data()
 * picks a field by the roles that roleNames() publishes, so a new role needs an entry in both.
 */
#include "velmo/settings/license_notice_model.h"

namespace velmo {

LicenseNoticeModel::LicenseNoticeModel(QList<MacLicenseNotice> notices, QObject *parent)
    : QAbstractListModel(parent), m_notices(std::move(notices))
{ }

int LicenseNoticeModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent answers zero.
    return parent.isValid() ? 0 : int(m_notices.size());
}

QVariant LicenseNoticeModel::data(const QModelIndex &index, int role) const
{
    // A valid index cannot have a negative row, so only the upper bound is tested: with 3 notices,
    // row 3 gives an empty variant.
    if (!index.isValid() || index.row() >= m_notices.size())
        return {};
    const MacLicenseNotice &notice = m_notices.at(index.row());
    switch (role) {
    case NameRole:
        return notice.name;
    case LicenceRole:
        return notice.licence;
    case CopyrightRole:
        return notice.copyright;
    case NoticeRole:
        return notice.notice;
    case FullTextURLRole:
        return notice.fullTextURL ? notice.fullTextURL->toString() : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenseNoticeModel::roleNames() const
{
    return {{NameRole, "name"}, {LicenceRole, "licence"}, {CopyrightRole, "copyright"}, {NoticeRole, "notice"},
        {FullTextURLRole, "fullTextURL"}};
}

} // namespace velmo
