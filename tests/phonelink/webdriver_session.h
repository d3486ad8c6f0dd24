#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace velmo::test {

// A headless Chromium driven over WebDriver through chromedriver, for tests
// of the pages our servers serve. Every call waits by turning the caller's
// event loop, so that the servers' handlers on the main thread run meanwhile.
class WebDriverSession {
public:
    // Starts chromedriver and a browser with these arguments added to the
    // usual headless ones; `isOpen()` tells whether both came up.
    explicit WebDriverSession(const QStringList &browserArguments = {});
    ~WebDriverSession();
    WebDriverSession(const WebDriverSession &) = delete;
    WebDriverSession &operator=(const WebDriverSession &) = delete;

    // Whether chromedriver and Chromium are installed at all.
    static bool isAvailable();

    bool isOpen() const { return !m_session.isEmpty(); }
    const QString &error() const { return m_error; }

    bool navigate(const QString &url);
    // Runs `script` as a function body with `arguments`; its return value.
    std::optional<QJsonValue> execute(const QString &script, const QJsonArray &arguments = {});
    // The same for a script that reports through its last argument, a callback.
    std::optional<QJsonValue> executeAsync(const QString &script, const QJsonArray &arguments = {});
    // Types into the element that the CSS selector finds first; for a file
    // input, the text is the files' paths, one a line.
    bool sendKeys(const QString &selector, const QString &text);

private:
    std::optional<QJsonValue> command(
        const QByteArray &method, const QString &path, const QJsonValue &body = {}, int timeoutMs = 30000);

    QTemporaryDir m_profile;
    QProcess m_driver;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
    QString m_session;
    QString m_error;
};

} // namespace velmo::test
