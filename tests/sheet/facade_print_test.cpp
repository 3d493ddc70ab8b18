// The facade's batch with the sheet asked for: the sheet comes before
// anything of the batch, through the real executor and the local test service.
#include <filesystem>

#include "interface/facade.h"
#include "pdf_tools.h"
#include "platform/collection.h"
#include "road_env.h"
#include "sheet_env.h"

using namespace sheettest;
namespace fs = std::filesystem;

namespace {

// The service accepts the batch under this scenario, so a test that ends with DatosValidos false
// was stopped on the facade's side.
const char* kScenario = R"([service]
ok_code = DISP_OK
ok_text = Dispensación realizada correctamente
)";

// Each test calls Start first: road_ and facade_ are null until then, and the helpers dereference
// them without a check. The hooks set by SheetTest collect message boxes in messages_ and opened
// documents in opened_.
class FacadePrint : public SheetTest {
 protected:
  // An app folder with its service; the facade lives in this process, so its
  // hooks are the test's.
  void Start(const roadtest::IniChanges& changes = {}) {
    road_ = std::make_unique<roadtest::RoadApp>(kScenario, changes);
    // SetUp pointed the module folder at module_. It moves to the app's folder before the facade
    // is built, so that the sheet lands where Sheet() looks for it.
    UseModuleFolder(road_->App().Path());
    facade_ = std::make_shared<dispensing::CInterface>();
  }
  void TearDown() override {
    // The facade goes before the app it works with, and the base comes last: its hooks write into
    // this fixture, so they stay in place until the executors are done.
    facade_.reset();
    road_.reset();  // waits for its executors
    SheetTest::TearDown();
  }
  std::shared_ptr<dispensing::CRespDispensaciones> Batch(
      std::shared_ptr<dispensing::CListadoDispensaciones> list, std::optional<bool> print) {
    return facade_->SolicitudDispensaciones(std::move(list), print);
  }
  std::vector<std::int32_t> ErrorNumbers() {
    std::vector<std::int32_t> numbers;
    for (const platform::Variant& item : *facade_->Get("Errores").As<platform::Collection>())
      numbers.push_back(item.ToObject()->Get("Number").ToLong());
    return numbers;
  }
  std::string Sheet() const { return *road_ / "Interface.pdf"; }
  std::vector<std::string> BatchRequests() const {
    std::vector<std::string> operations;
    for (const auto& request : road_->Service().Requests()) operations.push_back(request.operation);
    return operations;
  }

  std::unique_ptr<roadtest::RoadApp> road_;
  std::shared_ptr<dispensing::CInterface> facade_;
};

}  // namespace

TEST_F(FacadePrint, SheetFirstThenTheAnswer) {
  Start();
  auto answer = Batch(MakeList({{"B-1"}, {"B-2"}}), true);
  EXPECT_TRUE(answer->DatosValidos());
  EXPECT_EQ(ErrorNumbers(), std::vector<std::int32_t>{});
  // Two dispensations travel in one request; a second entry here would mean that the list had been
  // split.
  EXPECT_EQ(BatchRequests(), std::vector<std::string>{"SolicitudDispensacionMasiva"});
  EXPECT_EQ(opened_, std::vector<std::string>{Sheet()});
  EXPECT_EQ(pdftest::CheckPdf(Sheet()), "");
  // Printing leaves the font in two places. WithoutImprimirNoSheet checks that neither copy
  // appears when nothing is printed.
  EXPECT_TRUE(fs::exists(*road_ / "pdffont.ttf"));
  EXPECT_TRUE(fs::exists(FontsFolder() + "/pdffont.ttf"));
}

TEST_F(FacadePrint, TwentyCharacterProductCodeGoesOutWithASheetThatReads) {
  // Its symbol has 31 rows, the last two crossed by the slot's rule.
  Start();
  RequestData request{"L-1"};
  request.product = "A1B2C3D4E5F6G7H8I9J0";
  auto answer = Batch(MakeList({request}), true);
  EXPECT_TRUE(answer->DatosValidos());
  EXPECT_EQ(ErrorNumbers(), std::vector<std::int32_t>{});
  EXPECT_EQ(BatchRequests(), std::vector<std::string>{"SolicitudDispensacionMasiva"});
  EXPECT_EQ(opened_, std::vector<std::string>{Sheet()});
  const std::vector<Page> pages = RenderAtDpi(Sheet(), 150);
  ASSERT_EQ(pages.size(), 1u);
  // Rows are 2 points apart from y 178, so 31 of them end at 178 + 62 = 240; the box goes down to
  // 262 to hold them all. A failed decode becomes "?", which equals no payload.
  EXPECT_EQ(DecodePdf417(pages[0], 290, 171, 590, 262).value_or("?"),
            "20240305|" + std::string(32, '0') +
                "|000000|4812345678|000000|000000|0000000000|A1B2C3D4E5F6G7H8I9J0|2|ABCD123456");
}

TEST_F(FacadePrint, WithoutImprimirNoSheet) {
  Start();
  // An empty optional has to act like false. Each pass sends a batch of its own, hence the two
  // requests counted below.
  for (std::optional<bool> print : {std::optional<bool>(false), std::optional<bool>()}) {
    auto answer = Batch(MakeList({{"N-1"}}), print);
    EXPECT_TRUE(answer->DatosValidos());
  }
  EXPECT_EQ(BatchRequests().size(), 2u);
  EXPECT_FALSE(fs::exists(Sheet()));
  EXPECT_FALSE(fs::exists(*road_ / "pdffont.ttf"));
  EXPECT_FALSE(fs::exists(FontsFolder()));
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

TEST_F(FacadePrint, SheetThatCannotBeCreatedShowsItsMessageAndTheBatchGoesOut) {
  Start();
  // A folder with something in it takes the sheet's path, so it can be neither opened as a file
  // for writing nor deleted by a plain remove. That stops root too, which file permissions would
  // not.
  fs::create_directories(Sheet() + "/held");
  auto answer = Batch(MakeList({{"H-1"}}), true);
  // An ASSERT, because the next line indexes messages_[0]. The hook stores "title|text", so the
  // prefix up to the bar is the box's whole title.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].starts_with("Kovel.DLL Active X|")) << messages_[0];
  EXPECT_TRUE(answer->DatosValidos());
  EXPECT_EQ(BatchRequests(), std::vector<std::string>{"SolicitudDispensacionMasiva"});
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

TEST_F(FacadePrint, EmptyListFailsInTheSheetBeforeAnythingIsSent) {
  Start();
  auto answer = Batch(MakeList({}), true);
  EXPECT_FALSE(answer->DatosValidos());
  EXPECT_EQ(ErrorNumbers(), std::vector<std::int32_t>{9});  // the collection's, not the empty batch's 32014
  EXPECT_EQ(road_->FilesIn("Enviados"), std::vector<std::string>{});
  EXPECT_TRUE(road_->Service().Requests().empty());
  EXPECT_FALSE(fs::exists(Sheet()));
  EXPECT_NE(road_->MessageLog().find("CInterface.SolicitudDispensaciones:(9)"), std::string::npos);
}

TEST_F(FacadePrint, UnreadableSymbolFailsTheBatchBeforeAnythingIsSent) {
  // A payload of some 1,500 characters: 14 data columns, rows wider than
  // the symbol's box. The batch must not go out as if its sheet were whole.
  Start();
  RequestData request{"W-1"};
  for (int i = 0; i < 1500; ++i) request.prescriber.push_back(static_cast<char>('A' + i % 26));
  auto answer = Batch(MakeList({request}), true);
  EXPECT_FALSE(answer->DatosValidos());
  // A sheet that cannot be created only shows a message; this failure reaches Errores instead and
  // stops the batch, with no file left and nothing opened.
  EXPECT_EQ(ErrorNumbers(), std::vector<std::int32_t>{5});
  EXPECT_TRUE(road_->Service().Requests().empty());
  EXPECT_FALSE(fs::exists(Sheet()));
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

TEST_F(FacadePrint, DisabledFacadePrintsAndThenRefuses) {
  Start({{"Configuracion/GuardarPeticionSOAP", "abc"}});
  auto answer = Batch(MakeList({{"D-1"}}), true);
  EXPECT_FALSE(answer->DatosValidos());
  // Only the last number is compared, so an error noted before the refusal would not fail the
  // test. The opened sheet below shows that printing does not wait for the facade's own checks.
  EXPECT_EQ(ErrorNumbers().back(), 32005);
  EXPECT_EQ(opened_, std::vector<std::string>{Sheet()});
  EXPECT_TRUE(road_->Service().Requests().empty());
}
