#include "names/listings.h"

#include <cstring>

#include "base/hash_table.h"
#include "base/heap_arrays.h"
#include "base/name_table.h"
#include "host/platform.h"

namespace {

// Room for an entry's name as the host lists it; longer names are passed
// over by the listing and so never match.
const std::size_t ENTRY_NAME_SIZE = 1024;

// A directory that cannot be listed, as its listing number.
const std::uint32_t REFUSED_LISTING = 0xFFFFFFFEu;

// The places each table begins with.
const std::size_t FIRST_TABLE_SIZE = 256;

enum FileKnown : std::int8_t { NOT_ASKED = -1, NO_FILE = 0, A_FILE = 1 };

struct Listing {
  std::size_t path;  // offset of its path's characters in the text
  ListingResult result;
  FileKnown file;  // of a refused listing: whether its path names a file
};

struct Entry {
  std::uint32_t listing;
  int file;
  std::size_t name;  // offset of its characters in the text
};

// The listings, kept for the run: `paths` holds the listings' numbers under
// the hashes of their paths, `names` the entries' numbers under their keys
// (Key). The text holds the paths and the names, each zero-terminated.
struct ListingsState {
  Listing* listings;
  std::size_t listingCount, listingCapacity;
  Entry* entries;
  std::size_t entryCount, entryCapacity;
  HashTable paths, names;
  char* text;
  std::size_t textUsed, textCapacity;
};

ListingsState State = {};

// `c` with an ASCII capital made small; every other byte as it is.
inline unsigned char FoldCase(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

std::uint32_t FoldedHash(const char* name, std::size_t length) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t i = 0; i < length; i++)
    hash = (hash ^ FoldCase(name[i])) * 16777619u;
  return hash;
}

// The key of an entry of `listing` whose name has the folded hash `hash`.
// For one listing, two keys are equal only where the two hashes are.
inline std::uint32_t Key(std::uint32_t listing, std::uint32_t hash) {
  std::uint32_t mixed = hash ^ (listing * 2654435761u);
  return mixed ^ (mixed >> 15);
}

// Whether the zero-terminated `name` equals the `length` characters at
// `component` up to the case of letters.
bool SameUpToCase(const char* name, const char* component, std::size_t length) {
  for (std::size_t i = 0; i < length; i++)
    if (name[i] == '\0' || FoldCase(name[i]) != FoldCase(component[i]))
      return false;
  return name[length] == '\0';
}

// Gives `table` room for `more` numbers more. Returns 0 when the memory is
// not there, with the table as it was.
int TableRoom(HashTable* table, std::size_t more) {
  if (more == 0) return 1;
  std::size_t size = table->size == 0 ? FIRST_TABLE_SIZE : table->size;
  while (2 * (table->count + more) > size) size *= 2;
  if (size == table->size) return 1;
  void* places = PlatformAllocate(size * sizeof(TablePlace));
  if (places == nullptr) return 0;
  PlatformRelease(MoveTable(table, static_cast<TablePlace*>(places), size));
  return 1;
}

// Appends the `length` characters at `characters` and a NUL to the text;
// stores where they begin in `at`. Returns 0 when the memory is not there.
int AddText(const char* characters, std::size_t length, std::size_t* at) {
  if (!ReserveArray(reinterpret_cast<void**>(&State.text), &State.textCapacity,
                    State.textUsed + length + 1, 1))
    return 0;
  *at = State.textUsed;
  std::memcpy(State.text + State.textUsed, characters, length);
  State.text[State.textUsed + length] = '\0';
  State.textUsed += length + 1;
  return 1;
}

// Reads the entries of the directory `handle` as entries of the listing
// numbered `listing`, behind those kept. Returns 0 when the memory is not
// there.
int ReadEntries(int handle, std::uint32_t listing) {
  char name[ENTRY_NAME_SIZE];
  int hidden = 0;  // hidden entries are found by name all the same
  while (PlatformReadDirectory(handle, name, sizeof name, &hidden)) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    std::size_t at;
    if (!ReserveArray(reinterpret_cast<void**>(&State.entries),
                      &State.entryCapacity, State.entryCount + 1,
                      sizeof(Entry)) ||
        !AddText(name, std::strlen(name), &at))
      return 0;
    State.entries[State.entryCount++] = {listing, PlatformEntryIsFile(handle),
                                         at};
  }
  return 1;
}

// The listing of `path`, `length` characters with the hash `hash`, or
// TABLE_NONE.
std::uint32_t FindListing(const char* path, std::size_t length,
                          std::uint32_t hash) {
  TableSearch search = BeginSearch(State.paths, hash);
  for (std::uint32_t held;
       (held = NextFound(State.paths, &search)) != TABLE_NONE;) {
    const char* kept = State.text + State.listings[held].path;
    if (std::strncmp(kept, path, length) == 0 && kept[length] == '\0')
      return held;
  }
  return TABLE_NONE;
}

}  // namespace

ListingResult ListDirectory(const char* path, std::uint32_t* listing) {
  const std::size_t length = std::strlen(path);
  const std::uint32_t hash = NameHash(path, length);
  std::uint32_t found = FindListing(path, length, hash);
  if (found != TABLE_NONE) {
    *listing = found;
    return State.listings[found].result;
  }
  const std::uint32_t number = static_cast<std::uint32_t>(State.listingCount);
  const std::size_t firstEntry = State.entryCount, textUsed = State.textUsed;
  ListingResult result = LISTING_REFUSED;
  int whole = 1;
  int handle = PlatformOpenDirectory(path);
  if (handle >= 0) {
    result = LISTING_MADE;
    whole = ReadEntries(handle, number);
    PlatformCloseDirectory(handle);
  }
  std::size_t pathAt;
  if (!whole || !AddText(path, length, &pathAt) ||
      !ReserveArray(reinterpret_cast<void**>(&State.listings),
                    &State.listingCapacity, State.listingCount + 1,
                    sizeof(Listing)) ||
      !TableRoom(&State.paths, 1) ||
      !TableRoom(&State.names, State.entryCount - firstEntry)) {
    State.entryCount = firstEntry;
    State.textUsed = textUsed;
    return LISTING_NO_MEMORY;
  }
  for (std::size_t i = firstEntry; i < State.entryCount; i++) {
    const char* name = State.text + State.entries[i].name;
    TablePut(&State.names, Key(number, FoldedHash(name, std::strlen(name))),
             static_cast<std::uint32_t>(i));
  }
  State.listings[State.listingCount++] = {pathAt, result, NOT_ASKED};
  TablePut(&State.paths, hash, number);
  *listing = number;
  return result;
}

int RefusedListingIsAFile(std::uint32_t listing) {
  Listing& refused = State.listings[listing];
  if (refused.file == NOT_ASKED) {
    char* path = State.text + refused.path;
    std::size_t length = std::strlen(path);
    path[length - 1] = '\0';  // the name without its '/'
    refused.file = PlatformIsFile(path) ? A_FILE : NO_FILE;
    path[length - 1] = '/';
  }
  return refused.file == A_FILE;
}

ListingSearch BeginListingSearch(std::uint32_t listing, const char* name,
                                 std::size_t length) {
  TableSearch table =
      BeginSearch(State.names, Key(listing, FoldedHash(name, length)));
  return ListingSearch{listing, name, length, table.at, table.hash};
}

const char* NextListed(ListingSearch* search, int* file) {
  TableSearch table = {search->at, search->hash};
  for (std::uint32_t held;
       (held = NextFound(State.names, &table)) != TABLE_NONE;) {
    const Entry& entry = State.entries[held];
    const char* name = State.text + entry.name;
    if (entry.listing == search->listing &&
        SameUpToCase(name, search->name, search->length)) {
      search->at = table.at;
      *file = entry.file;
      return name;
    }
  }
  search->at = table.at;
  return nullptr;
}

Presence ListedPresence(std::uint32_t* listing, const char* directory,
                        const char* written) {
  std::size_t length = std::strcspn(written, "/");
  if (length == 0 || (written[0] == '.' &&
                      (length == 1 || (length == 2 && written[1] == '.'))))
    return MAYBE;
  if (*listing == NOT_LISTED) {
    std::size_t size = std::strlen(directory);
    char* path = static_cast<char*>(PlatformAllocate(size + 2));
    if (path == nullptr) return MAYBE;
    std::memcpy(path, directory, size);
    if (size > 0 && path[size - 1] != '/') path[size++] = '/';
    path[size] = '\0';
    std::uint32_t made;
    ListingResult listed = ListDirectory(path, &made);
    PlatformRelease(path);
    if (listed == LISTING_NO_MEMORY) return MAYBE;
    *listing = listed == LISTING_MADE ? made : REFUSED_LISTING;
  }
  if (*listing == REFUSED_LISTING) return MAYBE;
  ListingSearch search = BeginListingSearch(*listing, written, length);
  int file;
  const char* name = NextListed(&search, &file);
  if (name == nullptr) return ABSENT;
  if (written[length] != '\0') return MAYBE;
  for (; name != nullptr; name = NextListed(&search, &file))
    if (file && std::strcmp(name, written) == 0) return LISTED_FILE;
  return MAYBE;
}

void ReleaseListings() {
  PlatformRelease(State.listings);
  PlatformRelease(State.entries);
  PlatformRelease(State.paths.places);
  PlatformRelease(State.names.places);
  PlatformRelease(State.text);
  State = {};
}
