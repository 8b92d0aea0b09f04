/*
 * Feeds fuzz inputs as requests to one feature service component and checks the form of each
 * answer. fsFuzzSetUp must run first: it creates the component and adds the service "world" that
 * fsFuzzOne then queries. The component lives on from input to input, so requests that administer
 * it are not sent. An answer is checked as a binary stream, as the old fields format or as XML,
 * depending on how it looks.
 */
#include "FsFuzzTarget.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "COruUString.h"
#include "FSComponent.h"
#include "HostDoubles.h"
#include "HostFuzzKit.h"
#include "OfsStreamReader.h"
#include "VxlEscape.h"
#include "XmlAnswer.h"

namespace {

// Null until fsFuzzSetUp has run, which also uses it to make a second call do nothing. fuzzAnswer
// dereferences it without a check.
FSComponent* g_fuzzComponent = nullptr;

std::string fuzzAnswer(const std::string& request, const std::string& service) {
    return hosttest::answer(*g_fuzzComponent, request, service, "caps");
}

void fuzzCheck(bool ok, const char* what, const std::string& request, const std::string& answer) {
    hostfuzz::check(ok, "feature service", what, request, answer);
}

} // namespace

void fsFuzzSetUp(const std::string& fixtures) {
    if (g_fuzzComponent)
        return;
    // Xerces counts its Initialize calls, so the later one in xmlanswer::parse does no harm.
    xercesc::XMLPlatformUtils::Initialize();
    TOruRef<hostfuzz::ShapeController> controller(new hostfuzz::ShapeController(fixtures));
    TOruRef<hostfuzz::Parameters> parameters(new hostfuzz::Parameters("FeatureServer"));
    g_fuzzComponent = static_cast<FSComponent*>(createORUServerComponent());
    g_fuzzComponent->initialize(controller.get(), parameters.get());
    // Four layers share one workspace: polygon, point and line data plus the NullTest points, so
    // that inputs can reach different geometry types. The service name must match the one
    // fsFuzzOne passes, and a fuzz input must use these layer ids to reach the data.
    const std::string service =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
        "<ADDSERVICE name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
        "miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE "
        "name=\"ne\" directory=\"" +
        fixtures +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\"><DATASET "
        "name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /><SPATIALQUERY "
        "where=\"CONTINENT &lt;&gt; 'Antarctica'\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
        "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\"><DATASET "
        "name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" /></LAYER>"
        "<LAYER type=\"featureclass\" name=\"Nulls\" id=\"nulls\"><DATASET name=\"NullTest\" "
        "type=\"point\" workspace=\"ne\" /></LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"
        "</VELXML>";
    const std::string answer = fuzzAnswer(service, "");
    // Without this check a failed setup would go unnoticed, and later inputs would be asked of a
    // service that is not there.
    fuzzCheck(answer.find("<OK />") != std::string::npos, "the service was not added", service,
              answer);
}

int fsFuzzOne(const uint8_t* data, std::size_t size) {
    const std::string request(reinterpret_cast<const char*>(data), size);
    // The password filter of the logged text: every value it leaves holds
    // no "password" attribute value any more.
    {
        COruUString text;
        // c_str() is read up to the first zero byte, so the filter sees the request only to that
        // point, while the component below gets all size bytes.
        text.setUTF8String(request.c_str());
        vxlHidePasswords(text);
    }
    // Placed after the password filter, so administrative texts still exercise that. Sending them
    // on could change the service that later inputs depend on.
    if (hostfuzz::administers(request))
        return 0;
    const std::string answer = fuzzAnswer(request, "world");
    if (answer.size() >= 2 && static_cast<unsigned char>(answer[0]) == 5 &&
        static_cast<unsigned char>(answer[1]) == 24) {
        ofsread::Stream stream;
        std::string problem;
        // This component returns geometry in the stream, so no envelope
        // records.
        fuzzCheck(ofsread::decode(answer, stream, problem),
                  ("the binary answer does not read: " + problem).c_str(), request, answer);
        // A stream with status 2 is accepted without an end.
        fuzzCheck(stream.status == 2 || stream.ended, "the binary answer has no end", request,
                  answer);
    } else if (answer.find("<FIELDS ") != std::string::npos) {
        // The old fields format names attributes after the fields ("#ID#"),
        // which XML does not allow: its frame is checked instead.
        const std::string end = "</VELXML>\r\n";
        // rfind from position 0 tests the prefix only. The size test must come before the
        // subtraction: with an answer of 5 bytes and an end of 11, the unsigned difference would
        // wrap around and compare would throw.
        fuzzCheck(answer.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0 &&
                      answer.size() >= end.size() &&
                      answer.compare(answer.size() - end.size(), end.size(), end) == 0,
                  "the answer is not one document", request, answer);
    } else {
        // Only well-formedness is required here, so an ERROR answer to a bad request passes.
        const xmlanswer::Answer parsed = xmlanswer::parse(answer);
        fuzzCheck(parsed.wellFormed, "the answer is not well-formed", request, answer);
    }
    return 0;
}
