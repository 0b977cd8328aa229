// The WinHTTP subset the update query and the package downloads call, on libcurl.
//
// Handles: WinHttpOpen gives a session (user agent, proxy choice, time-outs), WinHttpConnect a
// connection (host and port), WinHttpOpenRequest a request (verb, path, TLS). Handles are keys
// into a table, never pointers: a closed or unknown handle fails with ERROR_INVALID_HANDLE.
// A request belongs to one thread at a time; different requests may run on different threads.
//
// Sending and receiving:
// - WinHttpSendRequest connects (and for TLS verifies the server) and sends the request with
//   its whole body, which is the optional data (total length must equal its length). It
//   returns FALSE when the request could not be sent: no connection, a name that does not
//   resolve, a certificate that does not verify (ERROR_WINHTTP_SECURE_FAILURE).
// - WinHttpReceiveResponse waits for the status line and headers; WinHttpQueryHeaders reads
//   the status code and Content-Length (as text or, with WINHTTP_QUERY_FLAG_NUMBER, as a
//   DWORD); a missing header fails with ERROR_WINHTTP_HEADER_NOT_FOUND.
// - WinHttpQueryDataAvailable and WinHttpReadData pull the body in pieces; at most a bounded
//   amount (kWinHttpBufferLimit) is held between reads, so bodies are never held whole. A read
//   of 0 bytes with TRUE is the end of the body; a body that ends before its Content-Length
//   or a broken connection fails the read (ERROR_WINHTTP_CONNECTION_ERROR).
//
// Security: certificates and host names are always verified, against the system store or the
// bundle named by the environment variable CORVANE_UPDATE_CA. Only http and https are
// spoken; redirects are not followed.
//
// Proxy: WINHTTP_ACCESS_TYPE_DEFAULT_PROXY takes the proxy from the environment (http_proxy,
// https_proxy, no_proxy), which on this system stands in for the user's Internet settings;
// WINHTTP_ACCESS_TYPE_NO_PROXY never uses one; WINHTTP_ACCESS_TYPE_NAMED_PROXY uses the given
// one and its bypass list.
//
// Time-outs (WinHttpSetTimeouts, milliseconds, 0 = none): connect bounds the connection and
// TLS handshake; send and receive bound the time without any data moving while a call waits.
// Name resolution is not bounded separately.
//
// Abort: WinHttpSetAbortEvent (our addition) ties a session's requests to an event; once it is
// signalled every waiting call of those requests returns FALSE with
// ERROR_WINHTTP_OPERATION_CANCELLED within a fraction of a second.
#pragma once

#include "platform/win32/wintypes.h"

#include <cstddef>

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;
typedef int INTERNET_SCHEME;

#define INTERNET_DEFAULT_PORT 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_SCHEME_HTTP 1
#define INTERNET_SCHEME_HTTPS 2

#define WINHTTP_ACCESS_TYPE_DEFAULT_PROXY 0
#define WINHTTP_ACCESS_TYPE_NO_PROXY 1
#define WINHTTP_ACCESS_TYPE_NAMED_PROXY 3
#define WINHTTP_NO_PROXY_NAME nullptr
#define WINHTTP_NO_PROXY_BYPASS nullptr
#define WINHTTP_NO_REFERER nullptr
#define WINHTTP_DEFAULT_ACCEPT_TYPES nullptr
#define WINHTTP_NO_ADDITIONAL_HEADERS nullptr
#define WINHTTP_NO_REQUEST_DATA nullptr
#define WINHTTP_HEADER_NAME_BY_INDEX nullptr
#define WINHTTP_NO_HEADER_INDEX nullptr

#define WINHTTP_FLAG_REFRESH 0x00000100u
#define WINHTTP_FLAG_SECURE 0x00800000u

#define WINHTTP_ADDREQ_FLAG_ADD_IF_NEW 0x10000000u
#define WINHTTP_ADDREQ_FLAG_ADD 0x20000000u
#define WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA 0x40000000u
#define WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON 0x01000000u
#define WINHTTP_ADDREQ_FLAG_REPLACE 0x80000000u

#define WINHTTP_QUERY_CONTENT_LENGTH 5u
#define WINHTTP_QUERY_STATUS_CODE 19u
#define WINHTTP_QUERY_FLAG_NUMBER 0x20000000u

#define ICU_ESCAPE 0x80000000u

#define ERROR_WINHTTP_TIMEOUT 12002L
#define ERROR_WINHTTP_INTERNAL_ERROR 12004L
#define ERROR_WINHTTP_INVALID_URL 12005L
#define ERROR_WINHTTP_UNRECOGNIZED_SCHEME 12006L
#define ERROR_WINHTTP_NAME_NOT_RESOLVED 12007L
#define ERROR_WINHTTP_INVALID_OPTION 12009L
#define ERROR_WINHTTP_OPERATION_CANCELLED 12017L
#define ERROR_WINHTTP_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_WINHTTP_INCORRECT_HANDLE_STATE 12019L
#define ERROR_WINHTTP_CANNOT_CONNECT 12029L
#define ERROR_WINHTTP_CONNECTION_ERROR 12030L
#define ERROR_WINHTTP_HEADER_NOT_FOUND 12150L
#define ERROR_WINHTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_WINHTTP_SECURE_FAILURE 12175L

// Most body bytes a request holds between two reads of its caller.
constexpr std::size_t kWinHttpBufferLimit = 64 * 1024;

struct URL_COMPONENTS {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
typedef URL_COMPONENTS* LPURL_COMPONENTS;

// All calls: FALSE or nullptr on failure with GetLastError() set.

HINTERNET WinHttpOpen(LPCWSTR userAgent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                      DWORD flags);
BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout,
                        int receiveTimeout);
BOOL WinHttpCloseHandle(HINTERNET handle);

// Splits an http or https URL. For each part: a buffer with its capacity in characters gets a
// copy (ERROR_INSUFFICIENT_BUFFER when the part and its terminator do not fit); a null buffer
// with a non-zero length gets a pointer into url and the part's length; a zero length skips
// the part. The path is "/" when the URL has none; extra information is "?query#fragment".
// ICU_ESCAPE percent-encodes spaces and characters outside printable ASCII in path and extra
// information, so the copies can be longer than the URL's parts (pointers then fail).
BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTS components);

HINTERNET WinHttpConnect(HINTERNET session, LPCWSTR serverName, INTERNET_PORT serverPort,
                         DWORD reserved);
// verb: the method sent as given (nullptr: "GET"); version is ignored (always HTTP/1.1);
// WINHTTP_FLAG_SECURE speaks TLS, WINHTTP_FLAG_REFRESH asks caches not to answer.
HINTERNET WinHttpOpenRequest(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                             LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags);
// Adds header lines ("Name: value" or "Name:value", separated by CR LF; length -1 or (DWORD)-1
// for a terminated text). Empty lines are skipped, never sent. A header already present is
// replaced (REPLACE), merged ("; " or ", " with COALESCE_*), left as it is (ADD_IF_NEW) or
// refused with ERROR_INVALID_PARAMETER (ADD), so each header goes out once.
BOOL WinHttpAddRequestHeaders(HINTERNET request, LPCWSTR headers, DWORD headersLength, DWORD modifiers);
BOOL WinHttpSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR context);
BOOL WinHttpReceiveResponse(HINTERNET request, LPVOID reserved);
BOOL WinHttpQueryHeaders(HINTERNET request, DWORD infoLevel, LPCWSTR name, LPVOID buffer,
                         LPDWORD bufferLength, LPDWORD index);
BOOL WinHttpQueryDataAvailable(HINTERNET request, LPDWORD bytesAvailable);
BOOL WinHttpReadData(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);

// Our addition: requests of this session (opened before or after) give up once hEvent is
// signalled. The event must outlive the session's requests; nullptr removes it.
BOOL WinHttpSetAbortEvent(HINTERNET session, HANDLE hEvent);
