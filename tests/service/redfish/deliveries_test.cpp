// Events that are posted to where somebody wants them.
#include "service/redfish/deliveries.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "service/redfish/event_receiver.h"
#include "service/redfish/redfish_fixture.h"

namespace zymdb::service {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::HasSubstr;
using testing::Not;

constexpr char kSubscriptionsPath[] = "/redfish/v1/EventService/Subscriptions";
constexpr char kTestEventPath[] = "/redfish/v1/EventService/Actions/EventService.SubmitTestEvent";
constexpr char kNowhere[] = "http://127.0.0.1:9/";

bool eventually(const std::function<bool()>& is_so) {
  const auto end = std::chrono::steady_clock::now() + seconds(20);
  while (!is_so()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}

// Those that deliver.
size_t threads() {
  size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "zymdb-events") ++count;
  }
  return count;
}

// "ResourceChanged /redfish/v1/Systems/1" of a message's first event.
std::string first_event_of(const ReceivedPost& post) {
  const Json& event = post.json["Events"][0];
  const std::string id = event["MessageId"];
  const std::string key = id.substr(id.rfind('.') + 1);
  return event.contains("OriginOfCondition")
             ? key + " " + event["OriginOfCondition"]["@odata.id"].get<std::string>()
             : key;
}

class RedfishDeliveries : public RedfishTest {
 protected:
  RedfishDeliveries() {
    collect_example();
    given_times({.pause = milliseconds(100)});
  }

  void given_times(const redfish::DeliveryTimes& times) {
    redfish_.reset();
    redfish_ = std::make_unique<Redfish>(current_, accounts_, RedfishOptions{.delivery = times});
  }

  static Json wanted(const std::string& destination, const Json& more = Json::object()) {
    Json json{{"Destination", destination}, {"Protocol", "Redfish"}};
    json.update(more);
    return json;
  }

  Response subscribe(const Json& body, Role role = Role::kAdministrator,
                     const std::string& user = "somebody") {
    Request request =
        this->request(Method::kPost, kSubscriptionsPath, {{"Content-Type", "application/json"}});
    request.body = body.dump();
    request.caller = caller(role, user);
    return ask(request);
  }

  // The path of a new subscription.
  std::string subscribed(const EventReceiver& receiver, const Json& more = Json::object()) {
    const Response response = subscribe(wanted(receiver.url(), more));
    EXPECT_EQ(response.status, 201) << body_of(response);
    return header_of(response, "Location");
  }

  Response as(const std::string& user, Role role, Method method, const std::string& path,
              const std::string& body = "") {
    Request request = this->request(method, path, {{"Content-Type", "application/json"}});
    request.body = body;
    request.caller = caller(role, user);
    return ask(request);
  }

  void send_test_event() { ASSERT_EQ(send(Method::kPost, kTestEventPath, "{}").status, 204); }

  std::string state_of(const std::string& path) { return json_of(get(path))["Status"]["State"]; }
};

TEST_F(RedfishDeliveries, BeginWithASubscription) {
  const Response response =
      subscribe(wanted(kNowhere, {{"Context", "rack 4"}, {"DeliveryRetryPolicy", "TerminateAfterRetries"}}));
  ASSERT_EQ(response.status, 201) << body_of(response);
  const Json made = json_of(response);
  const std::string path = made["@odata.id"];
  EXPECT_EQ(header_of(response, "Location"), path);
  EXPECT_EQ(header_of(response, "Allow"), "GET, HEAD, PATCH, DELETE");
  EXPECT_EQ(made["@odata.type"], "#EventDestination.v1_16_0.EventDestination");
  EXPECT_EQ(made["Destination"], kNowhere);
  EXPECT_EQ(made["Context"], "rack 4");
  EXPECT_EQ(made["Protocol"], "Redfish");
  EXPECT_EQ(made["SubscriptionType"], "RedfishEvent");
  EXPECT_EQ(made["EventFormatType"], "Event");
  EXPECT_EQ(made["DeliveryRetryPolicy"], "TerminateAfterRetries");
  EXPECT_EQ(made["VerifyCertificate"], true);
  EXPECT_EQ(made["Status"]["State"], "Enabled");
  EXPECT_EQ(json_of(get(path)), made);
  EXPECT_EQ(header_of(get(path), "ETag"), header_of(response, "ETag"));
  const Json all = json_of(get(kSubscriptionsPath));
  ASSERT_EQ(all["Members@odata.count"], 1);
  EXPECT_EQ(all["Members"][0]["@odata.id"], path);
}

TEST_F(RedfishDeliveries, AreSuspendedUnlessSomebodyWantsThemToEnd) {
  const Json made = json_of(subscribe(wanted(kNowhere)));
  EXPECT_EQ(made["DeliveryRetryPolicy"], "SuspendRetries");
  EXPECT_EQ(made["Context"], nullptr);
}

TEST_F(RedfishDeliveries, TakeAllThatSaysWhatIsSoAnyway) {
  const Json more{{"SubscriptionType", "RedfishEvent"},
                  {"EventFormatType", "Event"},
                  {"VerifyCertificate", true},
                  {"SubordinateResources", false},
                  {"RegistryPrefixes", {"ResourceEvent"}},
                  {"EventTypes", Json::array()},
                  {"OriginResources", Json::array()},
                  {"ResourceTypes", nullptr},
                  {"Context@odata.type", "an annotation"},
                  {"Context", nullptr},
                  {"HttpHeaders", Json::array()}};
  EXPECT_EQ(subscribe(wanted("HTTPS://receiver.example:8443/path?query=1", more)).status, 201);
}

TEST_F(RedfishDeliveries, AreRefusedWithAReason) {
  const Json many_headers(17, Json{{"X-A", "b"}});
  const auto header = [](const char* name, const std::string& value) {
    return Json{{"HttpHeaders", {{{name, value}}}}};
  };
  const auto to = [](const char* url) { return wanted(url); };
  const auto with = [](const Json& more) { return wanted(kNowhere, more); };
  const struct {
    const char* what;
    Json body;
    const char* message;
  } cases[] = {
      {"no destination", {{"Protocol", "Redfish"}}, "CreateFailedMissingReqProperties"},
      {"no protocol", {{"Destination", kNowhere}}, "CreateFailedMissingReqProperties"},
      {"a number for a destination", with({{"Destination", 4}}), "PropertyValueTypeError"},
      {"an empty destination", to(""), "PropertyValueError"},
      {"no URL", to("somewhere"), "PropertyValueError"},
      {"no scheme", to("//receiver.example/"), "PropertyValueError"},
      {"no host", to("http:///path"), "PropertyValueError"},
      {"one slash", to("http:/receiver.example"), "PropertyValueError"},
      {"three slashes", to("http:///receiver.example"), "PropertyValueError"},
      {"another scheme", to("ftp://receiver.example/"), "PropertyValueError"},
      {"a file", to("file:///etc/passwd"), "PropertyValueError"},
      {"a user", to("http://user@receiver.example/"), "PropertyValueError"},
      {"a password", to("https://user:secret@receiver.example/"), "PropertyValueError"},
      {"an empty user", to("https://:secret@receiver.example/"), "PropertyValueError"},
      {"a blank", to("http://receiver.example/a b"), "PropertyValueError"},
      {"a line end", to("http://receiver.example/\r\nX: y"), "PropertyValueError"},
      {"letters beyond ASCII",
       to("http://r\xc3\xa4"
          "ceiver.example/"),
       "PropertyValueError"},
      {"a port of no kind", to("http://receiver.example:99999/"), "PropertyValueError"},
      {"a long destination", wanted("http://receiver.example/" + std::string(1024, 'a')),
       "StringValueTooLong"},
      {"another protocol", with({{"Protocol", "FTP"}}), "PropertyValueNotInList"},
      {"a protocol that is none", with({{"Protocol", 1}}), "PropertyValueTypeError"},
      {"another format", with({{"EventFormatType", "MetricReport"}}), "PropertyValueNotInList"},
      {"a format of no kind", with({{"EventFormatType", "Wheels"}}), "PropertyValueNotInList"},
      {"a stream", with({{"SubscriptionType", "SSE"}}), "PropertyValueNotInList"},
      {"another policy", with({{"DeliveryRetryPolicy", "RetryForever"}}), "PropertyValueNotInList"},
      {"a policy that is none", with({{"DeliveryRetryPolicy", 1}}), "PropertyValueTypeError"},
      {"a certificate that is not verified", with({{"VerifyCertificate", false}}), "PropertyValueNotInList"},
      {"heartbeats", with({{"SendHeartbeat", true}}), "PropertyValueNotInList"},
      {"a choice of messages", with({{"MessageIds", {"A.1.0.B"}}}), "PropertyValueNotInList"},
      {"another registry", with({{"RegistryPrefixes", {"Base"}}}), "PropertyValueNotInList"},
      {"a choice that is none", with({{"RegistryPrefixes", "ResourceEvent"}}), "PropertyValueTypeError"},
      {"a number for a context", with({{"Context", 1}}), "PropertyValueTypeError"},
      {"a long context", with({{"Context", std::string(257, 'c')}}), "StringValueTooLong"},
      {"an id", with({{"Id", "7"}}), "PropertyNotWritable"},
      {"wheels", with({{"Wheels", 4}}), "PropertyUnknown"},
      {"headers that are none", with({{"HttpHeaders", "X-A: b"}}), "PropertyValueTypeError"},
      {"a header that is none", with({{"HttpHeaders", {"X-A: b"}}}), "PropertyValueError"},
      {"a header without a name", with(header("", "b")), "PropertyValueError"},
      {"a header's name with a colon", with(header("X-A: b\r\nX-C", "d")), "PropertyValueError"},
      {"a header with a line end", with(header("X-A", "b\r\nX-C: d")), "PropertyValueError"},
      {"a header with a number", with({{"HttpHeaders", {{{"X-A", 1}}}}}), "PropertyValueError"},
      {"a header of the connection", with(header("content-LENGTH", "0")), "PropertyValueError"},
      {"another host", with(header("Host", "other.example")), "PropertyValueError"},
      {"long headers", with(header("X-A", std::string(4096, 'b'))), "PropertyValueError"},
      {"many headers", with({{"HttpHeaders", many_headers}}), "ArraySizeTooLong"},
      {"nothing", Json::object(), "GeneralError"},
  };
  for (const auto& each : cases) {
    const Response response = subscribe(each.body);
    EXPECT_EQ(response.status, 400) << each.what;
    const Json error = json_of(response)["error"];
    EXPECT_THAT(error["code"], testing::EndsWith(std::string(".") + each.message))
        << each.what << ": " << error;
    EXPECT_THAT(body_of(response), Not(HasSubstr("secret"))) << each.what;
  }
  EXPECT_EQ(json_of(get(kSubscriptionsPath))["Members@odata.count"], 0);
}

TEST_F(RedfishDeliveries, AreSubscribedToByOperatorsAndAdministrators) {
  const Response refused = subscribe(wanted(kNowhere), Role::kReadOnly);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(message_of(refused), "Base.1.22.InsufficientPrivilege");
  EXPECT_EQ(subscribe(wanted(kNowhere), Role::kNone, "").status, 401);
  EXPECT_EQ(subscribe(wanted(kNowhere), Role::kOperator).status, 201);
  EXPECT_EQ(subscribe(wanted(kNowhere), Role::kAdministrator).status, 201);
}

TEST_F(RedfishDeliveries, BelongToWhoeverSubscribed) {
  const std::string path = header_of(subscribe(wanted(kNowhere), Role::kOperator, "keeper"), "Location");
  EXPECT_EQ(as("other", Role::kOperator, Method::kGet, path).status, 403);
  EXPECT_EQ(as("other", Role::kOperator, Method::kPatch, path, R"({"Context":"mine"})").status, 403);
  EXPECT_EQ(as("other", Role::kOperator, Method::kDelete, path).status, 403);
  const Json seen = json_of(as("other", Role::kOperator, Method::kGet, kSubscriptionsPath));
  EXPECT_EQ(seen["Members@odata.count"], 0);
  EXPECT_EQ(as("keeper", Role::kOperator, Method::kDelete, path).status, 204);
  EXPECT_EQ(get(path).status, 404);
  const std::string second = header_of(subscribe(wanted(kNowhere), Role::kOperator, "keeper"), "Location");
  EXPECT_NE(second, path);
  EXPECT_EQ(as("owner", Role::kAdministrator, Method::kDelete, second).status, 204);
  EXPECT_EQ(as("owner", Role::kAdministrator, Method::kDelete, second).status, 404);
}

TEST_F(RedfishDeliveries, AreForSoManyAtMost) {
  for (size_t i = 0; i < redfish::Deliveries::kMost; ++i) ASSERT_EQ(subscribe(wanted(kNowhere)).status, 201);
  const Response response = subscribe(wanted(kNowhere));
  EXPECT_EQ(response.status, 507);
  EXPECT_EQ(message_of(response), "Base.1.22.CreateLimitReachedForResource");
  const std::string path = json_of(get(kSubscriptionsPath))["Members"][0]["@odata.id"];
  EXPECT_EQ(ask(request(Method::kDelete, path)).status, 204);
  EXPECT_EQ(subscribe(wanted(kNowhere)).status, 201);
}

TEST_F(RedfishDeliveries, TellWhichResourceHasChanged) {
  EventReceiver receiver;
  subscribed(receiver, {{"Context", "rack 4"}, {"HttpHeaders", {{{"X-Token", "hush"}, {"X-Empty", ""}}}}});
  set_serial("another");
  const auto posts = receiver.received(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].line, "POST /events HTTP/1.1");
  auto headers = posts[0].headers;
  EXPECT_EQ(headers["content-type"], "application/json");
  EXPECT_EQ(headers["odata-version"], "4.0");
  EXPECT_EQ(headers["x-token"], "hush");
  EXPECT_EQ(headers.count("x-empty"), 1u);
  EXPECT_EQ(headers.count("expect"), 0u);
  EXPECT_EQ(posts[0].json["@odata.type"], "#Event.v1_13_0.Event");
  EXPECT_EQ(posts[0].json["Context"], "rack 4");
  EXPECT_EQ(posts[0].json["Events@odata.count"], 1);
  EXPECT_EQ(first_event_of(posts[0]), "ResourceChanged /redfish/v1/Systems/1");
}

TEST_F(RedfishDeliveries, SayTheSameAsAStream) {
  EventReceiver receiver;
  const auto stream = get(kStreamPath).stream;
  subscribed(receiver);
  set_serial("another");
  const auto posts = receiver.received(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_FALSE(posts[0].json.contains("Context"));
  std::string text;
  ASSERT_TRUE(eventually([&] { return (text += stream->take()).find("data: ") != std::string::npos; }));
  const size_t data = text.find("data: ") + 6;
  EXPECT_EQ(Json::parse(text.substr(data, text.find('\n', data) - data)), posts[0].json);
}

TEST_F(RedfishDeliveries, ComeOneAfterTheOther) {
  EventReceiver receiver;
  subscribed(receiver);
  for (int i = 0; i < 20; ++i) send_test_event();
  const auto posts = receiver.received(20);
  ASSERT_EQ(posts.size(), 20u);
  for (size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(posts[i].json["Id"], std::to_string(i + 1));
}

TEST_F(RedfishDeliveries, NeverShowTheirHeaders) {
  EventReceiver receiver;
  receiver.answer_with({500});
  const Response made = subscribe(wanted(receiver.url(), {{"HttpHeaders", {{{"X-Token", "hush"}}}}}));
  EXPECT_THAT(body_of(made), Not(HasSubstr("hush")));
  const std::string path = header_of(made, "Location");
  EXPECT_EQ(json_of(get(path))["HttpHeaders"], Json::array());
  EXPECT_THAT(body_of(send(Method::kPatch, path, R"({"Context":"c"})")), Not(HasSubstr("hush")));
  EXPECT_THAT(body_of(get(kSubscriptionsPath, {{"$expand", "*"}})), Not(HasSubstr("hush")));
}

TEST_F(RedfishDeliveries, AreTriedAgain) {
  EventReceiver receiver;
  // The tries of the second message are its own.
  receiver.answer_with({500, 404, 200, 500, 404, 200});
  const std::string path = subscribed(receiver);
  send_test_event();
  send_test_event();
  const auto posts = receiver.received(6);
  ASSERT_EQ(posts.size(), 6u);
  EXPECT_EQ(posts[0].json, posts[1].json);
  EXPECT_EQ(posts[0].json, posts[2].json);
  EXPECT_NE(posts[2].json, posts[3].json);
  EXPECT_EQ(posts[3].json, posts[5].json);
  EXPECT_EQ(state_of(path), "Enabled");
}

TEST_F(RedfishDeliveries, AreSuspendedWhereTheReceiverTakesNothing) {
  EventReceiver receiver;
  receiver.answer_with({503});
  const std::string path = subscribed(receiver);
  send_test_event();
  ASSERT_TRUE(eventually([&] { return state_of(path) == "Disabled"; }));
  EXPECT_EQ(receiver.received(3).size(), 3u);
  const Json suspended = json_of(get(path));
  EXPECT_EQ(suspended["Status"]["Health"], "Warning");
  EXPECT_EQ(suspended.value("Description", ""), "Messages that were dropped: 1");
  receiver.answer_with({200});
  send_test_event();
  EXPECT_EQ(receiver.received(4, milliseconds(500)).size(), 3u);
  EXPECT_EQ(ask(request(Method::kDelete, path)).status, 204);
}

TEST_F(RedfishDeliveries, AreSuspendedWhereNobodyListens) {
  std::string url;
  {
    const EventReceiver receiver;
    url = receiver.url();
  }
  const std::string path = header_of(subscribe(wanted(url)), "Location");
  send_test_event();
  EXPECT_TRUE(eventually([&] { return state_of(path) == "Disabled"; }));
}

TEST_F(RedfishDeliveries, EndWhereTheReceiverTakesNothingIfThatIsWanted) {
  EventReceiver receiver;
  receiver.answer_with({503});
  const std::string path = subscribed(receiver, {{"DeliveryRetryPolicy", "TerminateAfterRetries"}});
  send_test_event();
  EXPECT_TRUE(eventually([&] { return get(path).status == 404; }));
  EXPECT_EQ(receiver.received(3).size(), 3u);
}

TEST_F(RedfishDeliveries, WaitBetweenTries) {
  given_times({.pause = milliseconds(700)});
  EventReceiver receiver;
  receiver.answer_with({500, 200});
  subscribed(receiver);
  send_test_event();
  ASSERT_EQ(receiver.received(1).size(), 1u);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(receiver.received(2).size(), 2u);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, milliseconds(500));
}

TEST_F(RedfishDeliveries, WaitForNoAnswerTooLong) {
  given_times({.whole = milliseconds(100), .pause = milliseconds(10)});
  EventReceiver receiver;
  receiver.hold();
  const std::string path = subscribed(receiver);
  send_test_event();
  EXPECT_TRUE(eventually([&] { return state_of(path) == "Disabled"; }));
}

TEST_F(RedfishDeliveries, AreNotHeldUpByOthers) {
  EventReceiver slow, quick;
  slow.hold();
  subscribed(slow);
  subscribed(quick);
  send_test_event();
  send_test_event();
  EXPECT_EQ(quick.received(2, seconds(5)).size(), 2u);
}

TEST_F(RedfishDeliveries, SayThatSomeWereDroppedWhereTheReceiverIsTooSlow) {
  EventReceiver receiver;
  receiver.hold();
  const std::string path = subscribed(receiver);
  send_test_event();
  ASSERT_EQ(receiver.received(1).size(), 1u);
  for (int i = 0; i < 100; ++i) send_test_event();
  const Json full = json_of(get(path));
  EXPECT_EQ(full.value("Description", ""), "Messages that were dropped: 36");
  EXPECT_EQ(full["Status"]["Health"], "Warning");
  receiver.release();
  const auto posts = receiver.received(66);
  ASSERT_EQ(posts.size(), 66u);
  EXPECT_EQ(first_event_of(posts[1]), "EventBufferExceeded");
  // The oldest are dropped.
  EXPECT_EQ(posts[2].json["Id"], "38");
  EXPECT_EQ(posts[65].json["Id"], "101");
}

TEST_F(RedfishDeliveries, EndWithTheirSubscription) {
  EventReceiver receiver;
  receiver.hold();
  const std::string path = subscribed(receiver);
  send_test_event();
  send_test_event();
  ASSERT_EQ(receiver.received(1).size(), 1u);
  EXPECT_EQ(ask(request(Method::kDelete, path)).status, 204);
  EXPECT_TRUE(eventually([&] { return receiver.given_up() == 1; }));
  receiver.release();
  send_test_event();
  set_serial("unheard");
  EXPECT_EQ(receiver.received(2, milliseconds(700)).size(), 1u);
}

TEST_F(RedfishDeliveries, EndWithTheServiceThoughAReceiverHangs) {
  EventReceiver receiver;
  receiver.hold();
  subscribed(receiver);
  send_test_event();
  ASSERT_EQ(receiver.received(1).size(), 1u);
  const auto begin = std::chrono::steady_clock::now();
  redfish_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, seconds(2));
}

TEST_F(RedfishDeliveries, HaveAThreadAsLongAsThereIsSomebodyToDeliverTo) {
  EventReceiver receiver;
  EXPECT_EQ(threads(), 0u);
  const std::string paths[] = {subscribed(receiver), subscribed(receiver)};
  EXPECT_TRUE(eventually([] { return threads() == 1; }));
  for (const std::string& path : paths) ASSERT_EQ(ask(request(Method::kDelete, path)).status, 204);
  EXPECT_TRUE(eventually([] { return threads() == 0; }));
  subscribed(receiver);
  send_test_event();
  EXPECT_EQ(receiver.received(1).size(), 1u);
  EXPECT_EQ(threads(), 1u);
}

TEST_F(RedfishDeliveries, SayNothingOfWhatHappenedWhileNobodyWasSubscribed) {
  EventReceiver receiver;
  const std::string path = subscribed(receiver);
  ASSERT_TRUE(eventually([] { return threads() == 1; }));
  ASSERT_EQ(ask(request(Method::kDelete, path)).status, 204);
  ASSERT_TRUE(eventually([] { return threads() == 0; }));
  set_serial("unheard");
  subscribed(receiver);
  EXPECT_EQ(receiver.received(1, milliseconds(500)).size(), 0u);
}

TEST_F(RedfishDeliveries, ChangeTheirContextAndTheirPolicy) {
  EventReceiver receiver;
  const std::string path = subscribed(receiver, {{"Context", "before"}});
  const Response response =
      send(Method::kPatch, path, R"({"Context":"after","DeliveryRetryPolicy":"TerminateAfterRetries"})");
  ASSERT_EQ(response.status, 200) << body_of(response);
  EXPECT_EQ(json_of(response)["Context"], "after");
  EXPECT_EQ(json_of(get(path))["DeliveryRetryPolicy"], "TerminateAfterRetries");
  send_test_event();
  const auto posts = receiver.received(1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].json["Context"], "after");
}

TEST_F(RedfishDeliveries, SayWhatTheyDoNotChange) {
  const std::string path = header_of(subscribe(wanted(kNowhere)), "Location");
  const Response some = send(Method::kPatch, path, R"({"Context":"c","Destination":"http://x/","Wheels":4})");
  ASSERT_EQ(some.status, 200) << body_of(some);
  const Json json = json_of(some);
  EXPECT_THAT(json["Destination@Message.ExtendedInfo"][0]["MessageId"], HasSubstr("PropertyNotWritable"));
  EXPECT_THAT(json["Wheels@Message.ExtendedInfo"][0]["MessageId"], HasSubstr("PropertyUnknown"));
  EXPECT_EQ(json["Destination"], kNowhere);
  EXPECT_EQ(message_of(send(Method::kPatch, path, R"({"Protocol":"Redfish"})")),
            "Base.1.22.PropertyNotWritable");
  EXPECT_EQ(message_of(send(Method::kPatch, path, "{}")), "Base.1.22.NoOperation");
  EXPECT_EQ(message_of(send(Method::kPatch, path, R"({"Context":4})")), "Base.1.22.PropertyValueTypeError");
  EXPECT_EQ(
      send(Method::kPatch, path, R"({"Context":"d"})", Role::kAdministrator, {{"If-Match", "\"x\""}}).status,
      412);
  EXPECT_EQ(json_of(get(path))["Context"], "c");
}

TEST_F(RedfishDeliveries, LeaveStreamsAsTheyAre) {
  const auto stream = get(kStreamPath).stream;
  const std::string path = json_of(get(kSubscriptionsPath))["Members"][0]["@odata.id"];
  const Response response = send(Method::kPatch, path, R"({"Context":"c"})");
  EXPECT_EQ(response.status, 405);
  EXPECT_EQ(header_of(response, "Allow"), "GET, HEAD, DELETE");
}

TEST_F(RedfishDeliveries, GoNowhereElse) {
  EventReceiver receiver, other;
  receiver.answer_with({307}, other.url());
  const std::string path = subscribed(receiver, {{"HttpHeaders", {{{"Authorization", "hush"}}}}});
  send_test_event();
  EXPECT_TRUE(eventually([&] { return state_of(path) == "Disabled"; }));
  EXPECT_EQ(receiver.received(3).size(), 3u);
  EXPECT_EQ(other.connections(), 0u);
}

TEST_F(RedfishDeliveries, GoByNoProxy) {
  EventReceiver receiver, proxy;
  for (const char* const name : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY"})
    setenv(name, proxy.url().c_str(), 1);
  subscribed(receiver);
  send_test_event();
  EXPECT_EQ(receiver.received(1).size(), 1u);
  EXPECT_EQ(proxy.connections(), 0u);
  for (const char* const name : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY"}) unsetenv(name);
}

TEST_F(RedfishDeliveries, AreForThoseWhoseCertificateIsTrusted) {
  EventReceiver receiver(EventReceiver::Kind::kTls);
  const std::string path = subscribed(receiver);
  send_test_event();
  EXPECT_TRUE(eventually([&] { return state_of(path) == "Disabled"; }));
  EXPECT_EQ(receiver.connections(), 3u);
  EXPECT_EQ(receiver.received(1, milliseconds(100)).size(), 0u);
}

TEST_F(RedfishDeliveries, AreAdvertisedAsTheyAre) {
  const Json service = json_of(get("/redfish/v1/EventService"));
  EXPECT_EQ(service["DeliveryRetryAttempts"], 3);
  EXPECT_EQ(service["DeliveryRetryIntervalSeconds"],
            std::chrono::duration_cast<seconds>(RedfishOptions().delivery.pause).count());
  EXPECT_EQ(service["EventFormatTypes"], Json::array({"Event"}));
  EXPECT_EQ(header_of(get(kSubscriptionsPath), "Allow"), "GET, HEAD, POST");
}

TEST_F(RedfishDeliveries, AreSubscribedToAtTheMembersToo) {
  Request request = this->request(Method::kPost, std::string(kSubscriptionsPath) + "/Members",
                                  {{"Content-Type", "application/json"}});
  request.body = wanted(kNowhere).dump();
  const Response response = ask(request);
  ASSERT_EQ(response.status, 201) << body_of(response);
  EXPECT_EQ(get(header_of(response, "Location")).status, 200);
  EXPECT_FALSE(Redfish::is_public(request));
}

}  // namespace
}  // namespace zymdb::service
