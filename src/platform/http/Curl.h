#pragma once

#include <QString>

#include <curl/curl.h>

#include <memory>

// What the HTTP and mail clients share of libcurl.

struct LivreCurl
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, LivreCurl>;
using CurlListaPtr = std::unique_ptr<curl_slist, LivreCurl>;

// A new easy handle, the library started once for the process first; null when libcurl
// cannot make one.
CurlPtr NovoCurl();

// The server is always verified, with TLS `versaoMinima` (a CURL_SSLVERSION_ value, with a
// CURL_SSLVERSION_MAX_ one or-ed in for an upper bound) or later,
// against the system roots, or against the PEM file arquivoCA alone when one is given.
// Returns the first option libcurl refused, or CURLE_OK.
CURLcode VerificaServidorCurl(CURL *c, const QString &arquivoCA, long versaoMinima);
