// Options records of the annotator, tenant artifact, cartridge and health operations.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "client/zanticzqxv1/options_records.h"
#include "core/model_fields.h"

namespace vexa::client::zanticzqxv1 {

struct GetAnnotatorsOptions : HeadersOnlyOptions<GetAnnotatorsOptions> {
  static constexpr std::string_view kTypeName = "GetAnnotatorsOptions";
};

struct GetAnnotatorsByIdOptions : ByIdOptions<GetAnnotatorsByIdOptions> {
  static constexpr std::string_view kTypeName = "GetAnnotatorsByIdOptions";
};

// Holds no ID or other selector: apart from headers, nothing in the record narrows what is
// deleted.
struct DeleteUserSpecificArtifactsOptions : HeadersOnlyOptions<DeleteUserSpecificArtifactsOptions> {
  static constexpr std::string_view kTypeName = "DeleteUserSpecificArtifactsOptions";
};

struct CartridgesGetOptions : HeadersOnlyOptions<CartridgesGetOptions> {
  static constexpr std::string_view kTypeName = "CartridgesGetOptions";
};

struct CartridgesGetIdOptions : ByIdOptions<CartridgesGetIdOptions> {
  static constexpr std::string_view kTypeName = "CartridgesGetIdOptions";
};

// The archive upload records share their fields. The stream belongs to the caller: the
// operation reads it to its end while building the request and never closes it.
template <class Self>
struct ArchiveUpload : WithHeaders<Self> {
  // Shared ownership keeps the stream alive as long as the record or a copy of it exists. Copies
  // share one stream and thus one read position: after a call has read it to its end, the caller
  // must rewind it or set a new one before using the record again.
  std::shared_ptr<std::istream> ArchiveFile{};          // tested by the operation, not by validation
  std::optional<std::string> ArchiveFileContentType{};  // absent: the part has no Content-Type

  Self& SetArchiveFile(std::shared_ptr<std::istream> file) {
    ArchiveFile = std::move(file);
    // The base class depends on Self, so the call needs this->; a bare self() would not be looked
    // up there and would not compile.
    return this->self();
  }
  Self& SetArchiveFileContentType(std::string v) {
    ArchiveFileContentType = std::move(v);
    return this->self();
  }
};

struct CartridgesPostMultipartOptions : ArchiveUpload<CartridgesPostMultipartOptions> {
  static constexpr std::string_view kTypeName = "CartridgesPostMultipartOptions";
  // ArchiveUpload, unlike the other shared shapes, defines no Fields(), so each upload record
  // brings its own. The tuple is empty even though an archive matters, because the operation tests
  // ArchiveFile itself.
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct CartridgesPutMultipartOptions : ArchiveUpload<CartridgesPutMultipartOptions> {
  static constexpr std::string_view kTypeName = "CartridgesPutMultipartOptions";
  static constexpr auto Fields() { return std::tuple<>{}; }
};

struct DeployCartridgeOptions : ArchiveUpload<DeployCartridgeOptions> {
  static constexpr std::string_view kTypeName = "DeployCartridgeOptions";
  // Three states: absent sends no parameter, while false and true are both present and so both
  // sent.
  std::optional<bool> Update{};  // query "update" when present

  DeployCartridgeOptions& SetUpdate(bool v) {
    Update = v;
    return *this;
  }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

// Derives from none of the shared shapes, so it carries its own Headers, and its setters return
// *this without a cast.
struct GetHealthCheckStatusOptions {
  static constexpr std::string_view kTypeName = "GetHealthCheckStatusOptions";
  std::optional<std::string> Accept{};  // replaces the default Accept when present
  std::optional<std::string> Format{};  // query "format" when present
  HeaderMap Headers{};

  GetHealthCheckStatusOptions& SetAccept(std::string v) {
    Accept = std::move(v);
    return *this;
  }
  GetHealthCheckStatusOptions& SetFormat(std::string v) {
    Format = std::move(v);
    return *this;
  }
  // Replaces the whole map; headers set by an earlier call are not merged in.
  GetHealthCheckStatusOptions& SetHeaders(HeaderMap headers) {
    Headers = std::move(headers);
    return *this;
  }
  static constexpr auto Fields() { return std::tuple<>{}; }
};

GetAnnotatorsOptions NewGetAnnotatorsOptions();
// The factories with an id parameter are those whose record lists ID as required; the others start
// from records with no required field.
GetAnnotatorsByIdOptions NewGetAnnotatorsByIdOptions(std::string id);
DeleteUserSpecificArtifactsOptions NewDeleteUserSpecificArtifactsOptions();
CartridgesGetOptions NewCartridgesGetOptions();
CartridgesPostMultipartOptions NewCartridgesPostMultipartOptions();
CartridgesPutMultipartOptions NewCartridgesPutMultipartOptions();
CartridgesGetIdOptions NewCartridgesGetIdOptions(std::string id);
DeployCartridgeOptions NewDeployCartridgeOptions();
GetHealthCheckStatusOptions NewGetHealthCheckStatusOptions();

}  // namespace vexa::client::zanticzqxv1
