#pragma once
// A bare libcurl handle for talking to the test servers directly, without the module's
// own client in between.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <curl/curl.h>

#include <algorithm>

namespace servertest {

struct CurlResult {
    CURLcode code = CURLE_OK;
    QByteArray body;    // data received (listing, download)
    QByteArray replies; // server reply lines, as far as the protocol passes them on
    QByteArray error;   // curl's error text

    bool ok() const { return code == CURLE_OK; }
    bool replied(const QByteArray &text) const { return replies.contains(text); }
};

class CurlSession {
public:
    explicit CurlSession(const QString &url)
        : m_handle(curl_easy_init())
    {
        set(CURLOPT_URL, url.toUtf8().constData());
        set(CURLOPT_NOSIGNAL, 1L);
        // A guard so that a hung exchange ends the test instead of blocking it forever.
        set(CURLOPT_TIMEOUT, 60L);
        set(CURLOPT_WRITEFUNCTION, &CurlSession::onWrite);
        set(CURLOPT_WRITEDATA, &m_result.body);
        set(CURLOPT_HEADERFUNCTION, &CurlSession::onWrite);
        set(CURLOPT_HEADERDATA, &m_result.replies);
        set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    }
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;
    ~CurlSession()
    {
        curl_easy_cleanup(m_handle);
        for (curl_slist *list : m_lists)
            curl_slist_free_all(list);
    }

    template<typename T>
    void set(CURLoption option, T value)
    {
        curl_easy_setopt(m_handle, option, value);
    }

    void login(const QString &user, const QString &password)
    {
        m_user = user.toUtf8();
        m_password = password.toUtf8();
        set(CURLOPT_USERNAME, m_user.constData());
        set(CURLOPT_PASSWORD, m_password.constData());
    }

    // Sends data as the upload (STOR, or the DATA of a mail).
    void upload(const QByteArray &data)
    {
        m_upload = data;
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_READFUNCTION, &CurlSession::onRead);
        set(CURLOPT_READDATA, this);
        set(CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    }

    // A list option: CURLOPT_QUOTE, CURLOPT_POSTQUOTE, CURLOPT_MAIL_RCPT.
    void setList(CURLoption option, const QStringList &items)
    {
        curl_slist *list = nullptr;
        for (const QString &item : items)
            list = curl_slist_append(list, item.toUtf8().constData());
        m_lists << list;
        set(option, list);
    }

    CurlResult perform()
    {
        m_errorBuffer[0] = 0;
        m_result.code = curl_easy_perform(m_handle);
        m_result.error = m_errorBuffer;
        return m_result;
    }

private:
    static size_t onWrite(char *data, size_t size, size_t count, void *target)
    {
        static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
        return size * count;
    }

    static size_t onRead(char *buffer, size_t size, size_t count, void *self)
    {
        auto *session = static_cast<CurlSession *>(self);
        const qsizetype n = std::min<qsizetype>(qsizetype(size * count),
                                                session->m_upload.size() - session->m_sent);
        std::copy_n(session->m_upload.constData() + session->m_sent, n, buffer);
        session->m_sent += n;
        return size_t(n);
    }

    CURL *m_handle;
    CurlResult m_result;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray m_user, m_password, m_upload;
    qsizetype m_sent = 0;
    QList<curl_slist *> m_lists;
};

} // namespace servertest
