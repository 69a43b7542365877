#include "pages/reports/xlsx_download.h"

#include <stdlib.h>

#include <filesystem>

#include "pages/reports/downloads.h"
#include "reports/xlsx/xlsx_sheet.h"

namespace pennrix::pages {

namespace {

constexpr std::string_view XLSX_TYPE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Removes the folder with everything in it when the download has been prepared or has failed.
class WorkFolder {
  public:
    WorkFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pennrix-xlsx-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw reports::XlsxFailed("Für die Tabellendatei fehlt ein temporärer Ordner.");
        m_path = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

}  // namespace

web::Response xlsx_download(const std::function<void(reports::TableSink& sink)>& produce,
                            std::string_view sheet_title, std::string_view file_name) {
    try {
        WorkFolder folder;
        const std::filesystem::path file = folder.path() / "tabelle.xlsx";
        {
            reports::XlsxSheet sheet(file, sheet_title, folder.path());
            produce(sheet);
        }
        web::Response response = download("", XLSX_TYPE, file_name);
        response.body_opened_file = web::OpenedFile::open(file);
        return response;
    } catch (const reports::XlsxFailed& failed) {
        return web::Response::text(failed.what(), 503);
    }
}

}  // namespace pennrix::pages
