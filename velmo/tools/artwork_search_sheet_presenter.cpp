/*
 * Loads the sheet's QML, pairs it with a new model and takes both down again. present() closes the
 * open sheet, then calls show() at once or, while the component still loads, keeps the album in
 * m_waiting until statusChanged. Once shown, the sheet owns its model, and the presenter holds
 * both through QPointers. Closing from either side ends in dismiss(), which empties those pointers
 * before anything else.
 */
#include "velmo/tools/artwork_search_sheet_presenter.h"

#include "velmo/browse/context_menu_actions.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

#include <utility>

namespace velmo {

namespace {

const QUrl kSheetFile(QStringLiteral("qrc:/qt/qml/Velmo/Tools/ArtworkSearchSheetPopup.qml"));

// The engine that made the window or the first of its items.
QQmlEngine *engineOf(QQuickWindow &window)
{
    if (QQmlEngine *engine = qmlEngine(&window))
        return engine;
    QQuickItem *root = window.contentItem();
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (QQmlEngine *engine = qmlEngine(child))
            return engine;
    }
    return nullptr;
}

} // namespace

ArtworkSearchSheetPresenter::ArtworkSearchSheetPresenter(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{ }

ArtworkSearchSheetPresenter::~ArtworkSearchSheetPresenter()
{
    // Takes the model along as its child. With no sheet open the pointer is null and the delete
    // does nothing.
    delete m_sheet.data();
    m_component.reset();
}

void ArtworkSearchSheetPresenter::fill(ContextMenuActions &actions)
{
    // The action can be called after the presenter has gone, so it holds a QPointer and then does
    // nothing.
    actions.findAlbumArtwork = [self = QPointer<ArtworkSearchSheetPresenter>(this)](const MacAlbum &album) {
        if (self)
            self->present(album);
    };
}

void ArtworkSearchSheetPresenter::present(const MacAlbum &album)
{
    dismiss();
    // Forgets an album still waiting for the component, or its sheet would open once loading ends
    // although a newer request came in.
    m_waiting.reset();
    QQuickWindow *window = m_services.window ? m_services.window() : nullptr;
    QQmlEngine *engine = window ? engineOf(*window) : nullptr;
    if (!engine || !window->contentItem())
        return;
    // A component belongs to one engine, so it is kept between sheets and made anew only when the
    // window's engine differs.
    if (!m_component || m_component->engine() != engine) {
        m_component = std::make_unique<QQmlComponent>(engine, kSheetFile);
        // Also runs when loading fails; show() then logs the error. The exchange empties m_waiting
        // first, so a further status change cannot show the same album twice.
        connect(m_component.get(), &QQmlComponent::statusChanged, this, [this] {
            if (m_waiting && !m_component->isLoading())
                show(*std::exchange(m_waiting, std::nullopt));
        });
    }
    // The engine may be loading the sheet's imports for another view.
    if (m_component->isLoading())
        m_waiting = album;
    else
        show(album);
}

void ArtworkSearchSheetPresenter::show(const MacAlbum &album)
{
    // Asked for again, since the window may have gone while the component was loading.
    QQuickWindow *window = m_services.window ? m_services.window() : nullptr;
    if (!window || !window->contentItem() || !m_component)
        return;
    if (!m_component->isReady()) {
        qWarning().noquote() << "The artwork search sheet could not be made:" << m_component->errorString();
        return;
    }
    // Made before the sheet, which takes it as an initial property. The presenter is its parent
    // only until the sheet exists.
    auto *model = new ArtworkSearchSheetModel(album, m_services.sheet, this);
    QObject *sheet = m_component->createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(model)},
            {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}},
        qmlContext(window->contentItem()));
    if (!sheet) {
        qWarning().noquote() << "The artwork search sheet could not be made:" << m_component->errorString();
        delete model;
        return;
    }
    // Keeps the QML garbage collector from deleting the sheet, whose end is decided by dismiss()
    // and the destructor.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    // The frame's name for a screen reader, which a Popup cannot give its
    // own item in QML.
    if (auto *content = sheet->property("contentItem").value<QQuickItem *>(); content && content->parentItem()) {
        QQmlProperty name(content->parentItem(), QStringLiteral("Accessible.name"), qmlContext(sheet));
        name.write(ArtworkSearchSheetModel::kTitle);
    }
    // Goes with the sheet, after the views that read it.
    model->setParent(sheet);
    m_model = model;
    m_sheet = sheet;
    // Closed from within its own handlers: it goes once they are done.
    connect(model, &ArtworkSearchSheetModel::closed, this, [this, model] {
        // Ignores a model that is no longer the current one, including the one dismiss() is just
        // closing.
        if (m_model == model)
            dismiss();
    });
    Q_EMIT sheetChanged();
    // Comes last, so that the closed handler is connected and sheetChanged listeners have the
    // model before the search changes its state.
    model->start();
}

void ArtworkSearchSheetPresenter::dismiss()
{
    // Emptied first because cancel() below can emit closed(), whose handler would otherwise enter
    // dismiss() again.
    const QPointer<ArtworkSearchSheetModel> model = std::exchange(m_model, {});
    const QPointer<QObject> sheet = std::exchange(m_sheet, {});
    if (!model && !sheet)
        return;
    // Cancels the opening search; an apply runs on without the model.
    if (model)
        model->cancel();
    if (sheet) {
        // Called by name, as the sheet is known here only as a QObject. The deferred delete takes
        // the model with it, so both live until control is back in the event loop.
        QMetaObject::invokeMethod(sheet, "close");
        sheet->deleteLater();
    }
    Q_EMIT sheetChanged();
}

} // namespace velmo
