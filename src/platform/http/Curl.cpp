/*
 * Creates libcurl handles and sets how they verify a server, stopping at the first option refused.
 */
#include "Curl.h"

#include <QFile>

#include <mutex>

CurlPtr NovoCurl()
{
    static std::once_flag uma;
    // call_once makes threads that arrive together wait until the one initialization is done.
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlPtr(curl_easy_init());
}

CURLcode VerificaServidorCurl(CURL *c, const QString &arquivoCA, long versaoMinima)
{
    CURLcode r = curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    if (r == CURLE_OK)
        r = curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (r == CURLE_OK)
        r = curl_easy_setopt(c, CURLOPT_SSLVERSION, versaoMinima);
    if (r == CURLE_OK && !arquivoCA.isEmpty()) {
        r = curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(arquivoCA).constData());
        // Clears libcurl's default certificate directory, which would otherwise be accepted beside
        // the file.
        if (r == CURLE_OK)
            r = curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    }
    return r;
}
