#pragma once

// A stand-in for the marketplace over https on 127.0.0.1 (a free port), one server for all its
// hosts: the login page, the image-space manager page, the upload service and the pictures it
// stored, the publishing form, the publishing data service and the batch delete. It answers as
// the marketplace does, so that tests, benchmarks and screenshots run the image-space client
// against it; it also plays the marketplace's bad days: an expired session, empty answers and
// slow answers. A stored picture answers a fetch of a range of its bytes with 206, as an image
// host does. It stands for as many sellers as log in: each login names its seller in a `unb`
// cookie (the marketplace's user number) and each upload keeps the seller whose login made it,
// while the folders are the same for all. Every member may be called from any thread.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_certificates.h"

namespace picmove::test {

struct SimulatedFolder {
    std::string name;
    std::string id;
};

// A picture the upload service stored, with where and how the upload asked to keep it.
struct StoredUpload {
    std::string picture;
    std::string address;  // what the upload answered
    std::string folder_id;
    std::string public_flag;
    std::string watermark_flag;
    std::string account;  // the seller whose login made the upload
};

// How many requests each service took, refused ones included.
struct SimulatorCounters {
    std::size_t logins = 0;
    std::size_t manager_pages = 0;
    std::size_t uploads = 0;
    std::size_t picture_fetches = 0;
    std::size_t short_fetches = 0;  // the picture fetches that asked for a range of bytes
    std::size_t publishing_forms = 0;
    std::size_t checks = 0;
    std::size_t deletes = 0;
};

class MarketplaceSimulator {
  public:
    static std::unique_ptr<MarketplaceSimulator> start(const TlsIdentity& identity);
    ~MarketplaceSimulator();
    MarketplaceSimulator(const MarketplaceSimulator&) = delete;
    MarketplaceSimulator& operator=(const MarketplaceSimulator&) = delete;

    int port() const;
    // "127.0.0.1:PORT": the host every marketplace host is pointed at.
    std::string host() const;
    // "https://127.0.0.1:PORT" followed by path.
    std::string url(std::string_view path) const;

    // A new login of this seller as the login form makes it, for a cookie store that is to keep
    // it beyond its process (the window's, read by picmove-cli): the Set-Cookie values of its
    // session, form-token and user-number cookies, lasting an hour. The login form takes the
    // seller from its account name field, this same seller when that is empty.
    static constexpr std::string_view kDefaultAccount = "seller-1";
    std::vector<std::string> lasting_login(std::string_view account = kDefaultAccount);

    // The folders the manager page lists, in order.
    void set_folders(std::vector<SimulatedFolder> folders);
    // The check then fails the picture; by the address the upload answered or by its file id.
    void mark_protected(std::string_view address_or_file_id);
    // The check fails every picture uploaded later with these bytes, whatever file id it gets,
    // so that a run of several workers can have one protected picture.
    void protect_uploads_of(std::string_view picture);
    // Every upload of these bytes is answered without its values, as a picture the upload service
    // will not take; nothing is stored.
    void refuse_uploads_of(std::string_view picture);

    // While set, no login counts: the manager page shows no folders and every other service
    // refuses, as after the marketplace ended the session.
    void set_session_expired(bool expired);
    // Every service answers with an empty body.
    void set_empty_answers(bool empty);
    // Every answer waits this long before it goes out.
    void set_answer_delay(std::chrono::milliseconds delay);

    // The publishing data service's bad days: it fails with status 500 "error", answers with its
    // login page, says in its own words that it is busy, or answers with an empty object.
    enum class CheckTrouble { none, server_error, login_page, busy, empty_object };
    void set_check_trouble(CheckTrouble trouble);
    // The publishing form answers without an item id, as when its signature is not accepted.
    void set_form_failing(bool failing);
    // Uploads are stored but answered with this url instead of the picture's (a quote, a
    // script); nullopt: the picture's own. An empty url leaves the item out of the answer.
    void set_answered_url(std::optional<std::string> url);
    // Every login made so far ends once this many more uploads have been stored (0: now); a
    // login made after that counts.
    void expire_session_after(std::size_t uploads);
    // Answers on their way: of the uploads, or of the manager pages asked with a login that no
    // longer counts, the first `answered` from now go out at once; each later one is made when
    // it is asked but goes out only at its release, as an answer still on its way while the
    // seller logs in anew.
    void hold_uploads_after(std::size_t answered);
    void release_uploads();
    void hold_ended_login_pages_after(std::size_t answered);
    void release_ended_login_pages();

    // The picture is gone from the image space, as when the seller deleted it there: its address
    // answers 404 and it leaves the stored uploads.
    void forget_upload(std::string_view file_id);

    // The picture bytes of every stored upload, by file id.
    std::map<std::string, std::string> uploads() const;
    // Every stored upload, by file id.
    std::map<std::string, StoredUpload> stored_uploads() const;
    // The file id the upload of these picture bytes was stored under; empty when none was.
    std::string file_id_of(std::string_view picture) const;
    // How many uploads stored these picture bytes, by any seller, forgotten ones included.
    std::size_t uploads_of(std::string_view picture) const;
    // The file ids the batch delete was asked to remove, in order.
    std::vector<std::string> deleted() const;
    SimulatorCounters counters() const;

    struct Impl;

  private:
    explicit MarketplaceSimulator(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace picmove::test
