/*
 * Drives a browser by sending WebDriver commands as HTTP to a chromedriver child process on a
 * loopback port. The constructor starts the process, polls it until it is ready, then opens the
 * session whose id the later command paths carry; the destructor goes the other way. Requests all
 * pass through command(), which returns the reply's "value" member, or nullopt with the reason in
 * m_error. A later success does not clear m_error, so a call's own result or isOpen() tells
 * whether it worked.
 */
#include "tests/phonelink/webdriver_session.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace velmo::test {

namespace {

const QString kDriver = QStringLiteral("chromedriver");
const QString kBrowser = QStringLiteral("/usr/bin/chromium");

// Port 0 lets the system pick an unused port. The probe stops listening when it goes out of scope,
// which leaves the number for chromedriver to bind; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

bool WebDriverSession::isAvailable()
{
    return !QStandardPaths::findExecutable(kDriver).isEmpty() && QFileInfo::exists(kBrowser);
}

WebDriverSession::WebDriverSession(const QStringList &browserArguments)
{
    m_port = freePort();
    // With stderr merged in, readAll() below puts both streams into the error text.
    m_driver.setProcessChannelMode(QProcess::MergedChannels);
    m_driver.start(kDriver, {QStringLiteral("--port=%1").arg(m_port), QStringLiteral("--allowed-ips=127.0.0.1")});
    if (!m_driver.waitForStarted()) {
        m_error = QStringLiteral("chromedriver did not start");
        return;
    }
    // A started process need not be listening yet. A refused connection gives nullopt and simply
    // leads to another poll, each with at most 1000 ms of the 20000 in all.
    const bool ready = QTest::qWaitFor(
        [this] {
            const std::optional<QJsonValue> status = command("GET", QStringLiteral("/status"), {}, 1000);
            return status && status->toObject().value(QStringLiteral("ready")).toBool();
        },
        20000);
    if (!ready) {
        m_error = QStringLiteral("chromedriver is not ready: ") + QString::fromLocal8Bit(m_driver.readAll());
        return;
    }
    // Headless, with a profile of its own and no traffic of its own making.
    QStringList arguments {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"), QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-extensions"), QStringLiteral("--no-proxy-server"),
        QStringLiteral("--user-data-dir=") + m_profile.path()};
    arguments += browserArguments;
    const QJsonObject capabilities {{QStringLiteral("browserName"), QStringLiteral("chrome")},
        {QStringLiteral("goog:chromeOptions"),
            QJsonObject {{QStringLiteral("binary"), kBrowser},
                {QStringLiteral("args"), QJsonArray::fromStringList(arguments)}}}};
    // Creating the session launches the browser, hence twice the default wait of 30000 ms.
    const std::optional<QJsonValue> created = command("POST", QStringLiteral("/session"),
        QJsonObject {{QStringLiteral("capabilities"), QJsonObject {{QStringLiteral("alwaysMatch"), capabilities}}}},
        60000);
    if (!created) {
        // command() has already stored the cause, so it is kept behind the prefix.
        m_error = QStringLiteral("no session: ") + m_error;
        return;
    }
    // The early returns above leave this id empty, which is how isOpen() reports a failed start.
    m_session = created->toObject().value(QStringLiteral("sessionId")).toString();
}

WebDriverSession::~WebDriverSession()
{
    // The session must end while chromedriver still runs, as it is what closes the browser. The
    // profile folder is removed later, when the members are destroyed.
    if (isOpen())
        command("DELETE", QStringLiteral("/session/") + m_session, {}, 20000);
    if (m_driver.state() != QProcess::NotRunning) {
        m_driver.terminate();
        if (!m_driver.waitForFinished(5000)) {
            m_driver.kill();
            m_driver.waitForFinished();
        }
    }
}

bool WebDriverSession::navigate(const QString &url)
{
    // A successful navigation answers with a JSON null, so the test is for a present optional and
    // not for a non-null value.
    return command("POST", QStringLiteral("/session/%1/url").arg(m_session), QJsonObject {{QStringLiteral("url"), url}})
        .has_value();
}

std::optional<QJsonValue> WebDriverSession::execute(const QString &script, const QJsonArray &arguments)
{
    return command("POST", QStringLiteral("/session/%1/execute/sync").arg(m_session),
        QJsonObject {{QStringLiteral("script"), script}, {QStringLiteral("args"), arguments}});
}

std::optional<QJsonValue> WebDriverSession::executeAsync(const QString &script, const QJsonArray &arguments)
{
    // The script limit is a setting of the session and stays in force for later calls. The HTTP
    // wait below is longer, 150000 against 120000 ms, so that an overdue script is reported by
    // chromedriver with its own message before command() gives up.
    command("POST", QStringLiteral("/session/%1/timeouts").arg(m_session),
        QJsonObject {{QStringLiteral("script"), 120000}});
    return command("POST", QStringLiteral("/session/%1/execute/async").arg(m_session),
        QJsonObject {{QStringLiteral("script"), script}, {QStringLiteral("args"), arguments}}, 150000);
}

bool WebDriverSession::sendKeys(const QString &selector, const QString &text)
{
    const std::optional<QJsonValue> found = command("POST", QStringLiteral("/session/%1/element").arg(m_session),
        QJsonObject {{QStringLiteral("using"), QStringLiteral("css selector")}, {QStringLiteral("value"), selector}});
    if (!found)
        return false;
    // The element reference's one member.
    const QJsonObject reference = found->toObject();
    if (reference.isEmpty())
        return false;
    // The member's name is a fixed identifier from the WebDriver standard; taking the first member
    // avoids spelling it out.
    const QString element = reference.constBegin().value().toString();
    return command("POST", QStringLiteral("/session/%1/element/%2/value").arg(m_session, element),
        QJsonObject {{QStringLiteral("text"), text}})
        .has_value();
}

std::optional<QJsonValue> WebDriverSession::command(
    const QByteArray &method, const QString &path, const QJsonValue &body, int timeoutMs)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The default null body, as GET and DELETE use it, is sent as an empty payload.
    const QByteArray payload
        = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact) : QByteArray();
    std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, payload));
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, timeoutMs)) {
        m_error = QStringLiteral("%1 %2 timed out").arg(QString::fromLatin1(method), path);
        reply->abort();
        return std::nullopt;
    }
    const QJsonValue value = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("value"));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without any HTTP answer the attribute is unset and reads as 0, so a refused poll is recorded
    // as "GET /status: 0 ".
    if (status != 200) {
        m_error = QStringLiteral("%1 %2: %3 %4")
                      .arg(QString::fromLatin1(method), path, QString::number(status),
                          value.toObject().value(QStringLiteral("message")).toString());
        return std::nullopt;
    }
    return value;
}

} // namespace velmo::test
