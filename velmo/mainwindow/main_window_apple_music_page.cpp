/*
 * Ties the Hub's Apple Music page to the window model: search text and source go down to the page
 * while it is shown, and a source chosen in the page goes back up. open() makes a fresh page, and
 * close() only marks it left.
 */
#include "velmo/mainwindow/main_window_apple_music_page.h"

#include "velmo/mainwindow/main_window_model.h"

namespace velmo {

MainWindowAppleMusicPage::MainWindowAppleMusicPage(MainWindowModel &model, QObject *parent)
    : QObject(parent), m_model(model)
{
    connect(&model, &MainWindowModel::sectionChanged, this, [this] {
        if (m_model.section() != MacLibrarySection::hub)
            close();
    });
    connect(&model, &MainWindowModel::appleMusicSearchChanged, this, [this] {
        if (m_shown)
            m_page->setQuery(m_model.appleMusicSearch());
    });
    connect(&model, &MainWindowModel::appleMusicSourceChanged, this, [this] {
        if (m_shown)
            m_page->setSource(m_model.appleMusicSource());
    });
}

void MainWindowAppleMusicPage::open()
{
    if (m_shown)
        return;
    // Deletion waits for the event loop, so views can move to the new page first.
    if (m_page)
        m_page->deleteLater();
    m_page = new MacAppleMusicView(
        m_model.appleMusic(), [this] { close(); }, m_model.appleMusicSearch(), m_model.appleMusicSource(),
        MacAppleMusicView::Options {nullptr, m_portraits}, this);
    connect(m_page, &MacAppleMusicView::sourceChosen, &m_model, &MainWindowModel::setAppleMusicSource);
    m_shown = true;
    Q_EMIT pageChanged();
}

void MainWindowAppleMusicPage::close()
{
    if (!m_shown)
        return;
    // Cleared before leave(), so a close() reached from there returns at once.
    m_shown = false;
    m_page->leave();
    Q_EMIT pageChanged();
}

} // namespace velmo
