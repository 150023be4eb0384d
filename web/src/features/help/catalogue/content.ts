import type { HelpArticle, HelpBlock, HelpCatalogue, HelpCategory } from "./model";

// Prose may link to another article as "[link text](article-id)".
const p = (text: string): HelpBlock => ({ type: "p", text });
const h2 = (text: string): HelpBlock => ({ type: "h2", text });
const ul = (...items: string[]): HelpBlock => ({ type: "ul", items });
const ol = (...items: string[]): HelpBlock => ({ type: "ol", items });

const categories: HelpCategory[] = [
  {
    id: "getting-started",
    title: "Getting Started",
    description: "What Quorvane keeps, and how a workspace is organized.",
  },
  { id: "monitoring", title: "Monitoring", description: "How pages are checked, paused, and reviewed." },
  { id: "watchlists", title: "Watchlists", description: "Collections of companies inside a workspace." },
  {
    id: "changes",
    title: "Changes & Evidence",
    description: "Observations, retained changes, and how to compare them.",
  },
  {
    id: "intelligence",
    title: "Quorvane Intelligence",
    description: "What a reading means, and what it does not decide.",
  },
  { id: "geographic", title: "Geographic Capture", description: "Optional captures from a selected country." },
  {
    id: "reports",
    title: "Reports",
    description: "Period summaries, exports, and how the counts are defined.",
  },
  { id: "desktop", title: "macOS Desktop", description: "Install, sign in, and update Quorvane for Mac." },
  {
    id: "troubleshooting",
    title: "Troubleshooting",
    description: "What to check when a page, change, or sign-in does not look right.",
  },
];

const gettingStarted: HelpArticle[] = [
  {
    id: "what-quorvane-does",
    categoryId: "getting-started",
    title: "What Quorvane does",
    description:
      "Quorvane watches public pages, keeps what they showed, and records a change when a later check is meaningfully different.",
    related: ["observation-and-change", "understanding-the-dashboard", "what-intelligence-analyzes"],
    blocks: [
      p(
        "Quorvane checks the public web pages you choose to monitor and keeps what each one showed. The first record it keeps for a page is the baseline: the starting point for later comparisons, not a change.",
      ),
      p(
        "When a later check is meaningfully different from the last record kept, Quorvane keeps the new observation and records a change. The change holds both sides, before and after, with the evidence of each. See [Observation and change](observation-and-change).",
      ),
      p(
        "Quorvane Intelligence can then describe what a change appears to mean. Its reading sits beside the change and never replaces the evidence, which stays the record of what the page showed. See [What Intelligence analyzes](what-intelligence-analyzes).",
      ),
    ],
  },
  {
    id: "organizations-and-workspaces",
    categoryId: "getting-started",
    title: "Organizations and workspaces",
    description: "Companies, pages, and evidence belong to the organization you have open.",
    related: ["signing-in-on-mac", "authentication-problems"],
    blocks: [
      p(
        "A workspace belongs to an organization. After you sign in you choose the organization to open, and Quorvane shows that organization's workspace.",
      ),
      p(
        "The open organization decides what you see: its companies, watchlists, monitored pages, changes, and reports. Switching to another organization changes the whole workspace, not just one list.",
      ),
      p(
        "Administrators of the organization manage companies, monitored pages, checks, and monitoring. Other members review the same companies, changes, evidence, and reports.",
      ),
      p(
        "If you belong to several organizations, you can switch between them at any time. On Mac, switching organizations opens in the browser. See [Signing in on Mac](signing-in-on-mac).",
      ),
    ],
  },
  {
    id: "adding-companies-and-pages",
    categoryId: "getting-started",
    title: "Adding companies and monitored pages",
    description: "Add a company, attach its website, discover pages, and choose which ones to monitor.",
    related: ["how-monitoring-works", "what-watchlists-are"],
    blocks: [
      h2("Add a company"),
      ol(
        "Open Companies in the navigation.",
        "Choose Add Company.",
        "Enter the company's name and save it.",
        "Open the company and add its website with Add Website.",
      ),
      h2("Choose pages"),
      ol(
        "On the company's website, choose Discover Pages.",
        "Choose Add monitored pages to see the pages that were found.",
        "Select the pages you want to follow.",
        "Choose Monitor Selected.",
      ),
      p(
        "Monitoring starts only for the pages you selected. The first successful check of each page keeps its baseline, and later checks are compared with it.",
      ),
      p("A company name can be up to 200 characters long."),
    ],
  },
  {
    id: "understanding-the-dashboard",
    categoryId: "getting-started",
    title: "Understanding the Dashboard",
    description: "The Dashboard summarizes the last 7 days for the organization you have open.",
    related: ["detected-changes", "what-intelligence-analyzes", "report-metrics"],
    blocks: [
      p(
        "The Dashboard is the first screen after you sign in. It covers the last 7 days of the organization you have open, counted in your own calendar days. Its four counts are:",
      ),
      ul(
        "Companies monitored, with the number added this week.",
        "Pages monitored across those companies.",
        "Meaningful changes in the 7 days, with how many arrived in the last 24 hours.",
        "Intelligence events in the 7 days, with how many arrived in the last 24 hours.",
      ),
      p(
        "Below the counts, Recent Meaningful Changes shows the latest changes with their before and after values. The Companies panel shows each company's activity with a small trend line, Change Types breaks the changes down by kind, and the Activity Timeline has one bar per day.",
      ),
      p(
        "The Dashboard always covers 7 days. For 30 or 90 days, a custom range, or one company alone, use [Reports](report-ranges).",
      ),
    ],
  },
];

const monitoring: HelpArticle[] = [
  {
    id: "how-monitoring-works",
    categoryId: "monitoring",
    title: "How website monitoring works",
    description:
      "Quorvane checks an enabled page on its schedule and compares the result with the last retained record.",
    related: ["check-now", "observation-and-change"],
    blocks: [
      p(
        "Each enabled monitored page is checked on its schedule. Quorvane opens the page, records what it showed, and compares the result with the last record it retained for that page.",
      ),
      p(
        "A check is unchanged when the rendered text, the HTTP status, and the final URL are not meaningfully different. A difference in the markup alone, with the same visible text, counts as unchanged.",
      ),
      p(
        "When the difference is meaningful, Quorvane retains the new observation and records a change between it and the previous retained record.",
      ),
      p(
        "Scheduled checks run only while the page is active and its company is not archived. See [Pausing, resuming, archiving, and restoring](pausing-and-archiving).",
      ),
    ],
  },
  {
    id: "check-now",
    categoryId: "monitoring",
    title: "Check now",
    description:
      "An administrator can request a check before the next scheduled one. The page then waits five minutes before it can be checked again.",
    related: ["how-monitoring-works", "failed-checks"],
    blocks: [
      p(
        "An administrator can ask for a check before the schedule comes round, on a company's website or on Monitored Pages. There are three ways to ask:",
      ),
      ul(
        "Check now, on a page's row, checks that page.",
        "Check all now checks every eligible page.",
        "Check new pages checks the pages that have no baseline yet.",
      ),
      p(
        "After a request a page waits five minutes before it can be checked again. The button is unavailable during that wait, while a check is queued or running, and while the page is paused or archived. After a failed check, Retry asks for another one. The first successful check of a page keeps its baseline. Progress shows on the page itself and under Monitoring Activity.",
      ),
    ],
  },
  {
    id: "pausing-and-archiving",
    categoryId: "monitoring",
    title: "Pausing, resuming, archiving, and restoring",
    description:
      "Pause stops new checks and keeps the history. Archive keeps the history off the active list. Restore does not start monitoring again.",
    related: ["monitoring-history", "monitoring-paused", "adding-companies-and-pages"],
    blocks: [
      p(
        "Administrators change a monitored page's lifecycle from the page's menu on Monitored Pages. Other members find Capture History in the same place.",
      ),
      ul(
        "Pause stops new checks. The history stays available.",
        "Resume starts scheduled checks again. It is unavailable while the company is archived.",
        "Archive moves the page and its history off the active list.",
        "Restore brings an archived page back without restarting monitoring. Resume it when you want checks again.",
      ),
      p(
        "Correct URL fixes the address of a page that has no retained observations yet. Replace Page archives the current page with its history and monitors a new address in its place.",
      ),
      p("Paused and archived pages get no scheduled checks. Their earlier evidence and changes stay in place."),
    ],
  },
  {
    id: "monitoring-history",
    categoryId: "monitoring",
    title: "Monitoring history and evidence retention",
    description: "Monitoring Activity and Capture History list each capture.",
    related: ["historical-evidence", "failed-checks"],
    blocks: [
      p(
        "Monitoring Activity lists every check of the workspace, with its trigger, status, and duration. Capture History, opened from a monitored page, lists that page's standard and geographic captures, newest first. Each row shows when the capture happened, its kind, country, trigger and status, any message, and links to its change and its evidence. The result of a capture reads:",
      ),
      ul(
        "No change: the page matched the last retained record, so nothing new was kept.",
        "Change detected: the capture was retained and a change was recorded.",
        "Baseline captured: the first record kept for the page, which later checks are compared with.",
        "A newer capture was retained: this capture was not kept because a newer one was.",
      ),
    ],
  },
  {
    id: "failed-checks",
    categoryId: "monitoring",
    title: "Failed checks and troubleshooting",
    description:
      "A failed check does not keep new evidence. The attempt row explains what went wrong, and Retry asks for another check.",
    related: ["checks-failing", "check-now", "monitoring-history"],
    blocks: [
      p(
        "A page whose last check failed shows Check failed. The attempt's message, under Monitoring Activity or in the page's Capture History, says what went wrong.",
      ),
      p(
        "Typical causes are a name lookup that failed, a connection that was refused or dropped, a certificate that could not be trusted, a page that took too long, or a page that could not be opened at all. A failed check keeps no observation and makes no change.",
      ),
      p(
        "Once the five-minute wait has passed, Retry asks for another check. A skipped check is not a failure: it was not run, for example because the page was paused or already queued. See [Monitoring paused or unavailable](monitoring-paused).",
      ),
    ],
  },
];

const watchlists: HelpArticle[] = [
  {
    id: "what-watchlists-are",
    categoryId: "watchlists",
    title: "What Watchlists are",
    description:
      "A watchlist is a named collection of companies in this workspace. It does not monitor pages by itself.",
    related: ["watchlists-and-companies", "creating-watchlists", "pages-and-watchlists"],
    blocks: [
      p(
        "A watchlist groups companies of this workspace under a name, with an optional description and a count of its companies. It has no pages, checks, or evidence of its own.",
      ),
      p("Deleting a watchlist removes only the collection. The companies and everything monitored for them stay."),
    ],
  },
  {
    id: "watchlists-and-companies",
    categoryId: "watchlists",
    title: "How Watchlists differ from Companies",
    description: "A company is what you monitor. A watchlist only groups companies that already exist.",
    related: ["what-watchlists-are", "adding-companies-and-pages", "pages-and-watchlists"],
    blocks: [
      p("A company is the monitored record: its websites, pages, checks, changes, and evidence belong to it."),
      p(
        "A watchlist organizes companies that already exist. Adding a company to a watchlist or removing it copies nothing, adds no pages, and stops no checks.",
      ),
      p(
        "A company can be on several watchlists, once on each. Watchlist names are unique in a workspace, ignoring capitalization.",
      ),
    ],
  },
  {
    id: "creating-watchlists",
    categoryId: "watchlists",
    title: "Creating and organizing Watchlists",
    description:
      "Create a watchlist with a name and an optional description, then add companies from this workspace.",
    related: ["what-watchlists-are", "watchlists-and-companies"],
    blocks: [
      ol(
        "Open Watchlists and choose Create Watchlist.",
        "Enter a name of 120 characters or fewer and, if you like, a description of up to 500 characters.",
        "Open the watchlist and add companies of this workspace with Add Company.",
        "Use Edit to rename the watchlist or change its description, and Remove to take a company off it.",
      ),
      p(
        "A company must exist before it can be added, so create the company first. Deleting a watchlist leaves its companies in the workspace.",
      ),
    ],
  },
  {
    id: "pages-and-watchlists",
    categoryId: "watchlists",
    title: "How monitored pages relate to Watchlists",
    description:
      "Pages stay on the company. A watchlist follows those companies and does not choose pages of its own.",
    related: ["adding-companies-and-pages", "what-watchlists-are", "how-monitoring-works"],
    blocks: [
      p(
        "Monitored pages are chosen on a company's website and always belong to that company, whichever watchlists the company is on.",
      ),
      p(
        "A watchlist has no page membership. To check, pause, or archive a page, use the page's own actions on the company or on Monitored Pages.",
      ),
    ],
  },
];

const changes: HelpArticle[] = [
  {
    id: "detected-changes",
    categoryId: "changes",
    title: "Understanding detected changes",
    description: "A change is a retained, meaningful difference between two observations of the same page.",
    related: ["observation-and-change", "comparing-versions", "what-intelligence-analyzes"],
    blocks: [
      p(
        "Each change names the companies it belongs to, the page's address, and when it was retained, with what changed: the text, the HTTP status, or the final URL.",
      ),
      p(
        "Opening a change shows the before and after screenshots, the stored text difference, the evidence of both sides, and the Intelligence readings of the change.",
      ),
      p(
        "Structured changes list differences in the page's title, headings, primary action, and navigation. When there were more than can be shown, a note says that additional structured changes were omitted.",
      ),
    ],
  },
  {
    id: "observation-and-change",
    categoryId: "changes",
    title: "Observation versus change",
    description:
      "An observation is what the page showed. A change is the meaningful difference between two observations.",
    related: ["what-quorvane-does", "historical-evidence", "observed-and-interpreted"],
    blocks: [
      p(
        "An observation records what a page showed at one check: its screenshot, rendered text, HTML source, extraction, HTTP status, and final URL.",
      ),
      p(
        "The first observation kept for a page is its baseline. A change exists only when a later observation is meaningfully different from the last one retained; the change points to both.",
      ),
      p(
        "Intelligence is a later step: it reads a change after it has been recorded. See [Observed changes versus AI interpretations](observed-and-interpreted).",
      ),
    ],
  },
  {
    id: "historical-evidence",
    categoryId: "changes",
    title: "Historical evidence and snapshots",
    description:
      "Each retained observation can be opened as a screenshot and downloaded as text, HTML, an extraction, or a package.",
    related: ["comparing-versions", "monitoring-history"],
    blocks: [
      p(
        "Each side of a change has its evidence: the screenshot of the page as it was rendered, the rendered text a reader would see, the HTML source the site sent, the extraction of its structured parts such as title and headings, and the evidence package that bundles them.",
      ),
      p(
        "Screenshots open in a viewer where you can zoom and download them. The other files download to your Downloads folder.",
      ),
      p(
        "Evidence from Geographic Capture is kept apart from standard monitoring, with each country's captures on their own. See [Geographic comparisons](geographic-comparisons).",
      ),
    ],
  },
  {
    id: "comparing-versions",
    categoryId: "changes",
    title: "Comparing website versions",
    description:
      "A change shows the previous retained version beside the newer one, including screenshots and the text difference.",
    related: ["detected-changes", "historical-evidence", "observation-and-change"],
    blocks: [
      p(
        "A change puts Before beside After. The screenshots stand side by side, and the stored text difference marks removed lines and added lines.",
      ),
      p(
        "When the HTTP status or the final URL changed, the change shows the old and the new value. A very long text difference is cut short and marked as truncated.",
      ),
      p("A geographic change compares captures of one country only, never a country with standard monitoring."),
    ],
  },
];

const intelligence: HelpArticle[] = [
  {
    id: "what-intelligence-analyzes",
    categoryId: "intelligence",
    title: "What Intelligence analyzes",
    description:
      "Intelligence reads one factual change and describes what it appears to mean. It does not look beyond the evidence for that change.",
    related: ["observed-and-interpreted", "intelligence-limits", "detected-changes"],
    blocks: [
      p(
        "A reading is made after a change is retained, and only from that change: its before and after evidence and what the comparison found.",
      ),
      p(
        "A reading can cover pricing, product, positioning, messaging, calls to action, promotions, design, content, search optimization, customer proof, navigation, availability, or technical changes. A change has at most three readings, each in a different category.",
      ),
      p("Readings appear on the Intelligence screen, in the analysis at the end of a change, on the Dashboard, and in reports."),
    ],
  },
  {
    id: "observed-and-interpreted",
    categoryId: "intelligence",
    title: "Observed changes versus AI interpretations",
    description:
      "An observed change records the comparison. An AI interpretation suggests why it may matter, and it is marked as an interpretation.",
    related: ["what-intelligence-analyzes", "significance-and-confidence", "observation-and-change"],
    blocks: [
      p(
        "Each reading is labelled. Observed change states what the structured comparison found, without inferring business significance. AI interpretation suggests what the change may mean for the business.",
      ),
      p("The evidence stays the reference. When a reading and the evidence seem to disagree, trust the evidence."),
      p(
        "A change may have no reading yet: its analysis can be queued, still running, or unavailable for a while, and some changes need no analysis at all.",
      ),
    ],
  },
  {
    id: "significance-and-confidence",
    categoryId: "intelligence",
    title: "Significance and confidence",
    description:
      "Importance says how substantial the reading is. Confidence says how firmly that reading fits the evidence.",
    related: ["intelligence-limits", "observed-and-interpreted"],
    blocks: [
      p(
        "Importance is Critical for a change that may matter a great deal, such as a new price or a withdrawn product; Important for a substantial change worth a closer look; and Interesting for a smaller change that is still worth knowing.",
      ),
      p("Confidence is Low, Medium, or High, by how firmly the reading fits the evidence of the change."),
      p("Lists put the more significant readings first."),
    ],
  },
  {
    id: "intelligence-limits",
    categoryId: "intelligence",
    title: "What Intelligence can and cannot conclude",
    description:
      "Intelligence can describe a supported change and a possible implication. It cannot invent facts, motives, or recommended actions.",
    related: ["observed-and-interpreted", "significance-and-confidence"],
    blocks: [
      p(
        "A reading may describe what changed and what that could imply, as far as the evidence supports it. It does not verify business facts, guess at motives, or recommend actions.",
      ),
      p(
        "Noise is left out: rotating advertisements, timestamps, cookie notices, boilerplate, and minor formatting do not produce readings.",
      ),
      p(
        "A change shows the state of its analysis: queued, analyzing, complete, not required, unavailable, provider temporarily unavailable, or could not be completed.",
      ),
    ],
  },
];

const geographic: HelpArticle[] = [
  {
    id: "what-geographic-capture-does",
    categoryId: "geographic",
    title: "What Geographic Capture does",
    description:
      "Geographic Capture requests an extra snapshot of a monitored page from a country you select, on demand or on a schedule.",
    related: ["regions-and-capture", "geographic-comparisons"],
    blocks: [
      p(
        "Geographic Capture takes an extra snapshot of an active monitored page as seen from a country you select. An administrator can capture once or set a schedule for each country.",
      ),
      p(
        "A capture is kept only when the country it was observed from matches the one requested. Otherwise it keeps no evidence.",
      ),
      p(
        "Each kept capture has its own evidence files: screenshot, rendered text, HTML source, and extraction. Completed captures also appear in the page's Capture History.",
      ),
    ],
  },
  {
    id: "regions-and-capture",
    categoryId: "geographic",
    title: "Available regions and capture modes",
    description:
      "You choose a country from the list Quorvane offers. There is one capture mode: a verified location in that country.",
    related: ["what-geographic-capture-does", "geographic-issues"],
    blocks: [
      p(
        "You choose from the countries Quorvane offers. The list can change; when it is empty, capture locations are temporarily unavailable.",
      ),
      p(
        "There is one capture mode: a verified location in the chosen country. A page can be requested from one country once every five minutes, and while a capture for that page and country is queued or processing, another cannot start.",
      ),
      p("Administrators start captures and manage schedules. Other members view the captured evidence."),
    ],
  },
  {
    id: "geographic-comparisons",
    categoryId: "geographic",
    title: "Geographic comparisons",
    description:
      "Each country keeps its own baseline. Brazil is compared only to earlier Brazil captures, never to ordinary monitoring.",
    related: ["comparing-versions", "what-geographic-capture-does", "historical-evidence"],
    blocks: [
      p("The first kept capture of a page from a country is that country's baseline for the page."),
      p(
        "Later captures are compared only with earlier captures from the same country, never with standard monitoring.",
      ),
      p(
        "Geographic changes appear in notifications and in the change history like other changes, and reports list the geographic captures of their period.",
      ),
    ],
  },
];

const reports: HelpArticle[] = [
  {
    id: "report-ranges",
    categoryId: "reports",
    title: "Report date ranges and company filters",
    description:
      "Reports cover 7, 30, or 90 days, or a custom range, for one company or the whole organization.",
    related: ["executive-summaries", "report-metrics", "understanding-the-dashboard"],
    blocks: [
      p(
        "Choose 7, 30, or 90 days, or Custom with a From and a To date. The days are your own calendar days.",
      ),
      p(
        "A custom range cannot start after it ends, and a period covers at most 366 days. The Company filter narrows the report to one company; All companies covers the whole organization.",
      ),
      p("The Dashboard stays on the last 7 days whatever you choose here."),
    ],
  },
  {
    id: "executive-summaries",
    categoryId: "reports",
    title: "Executive summaries",
    description:
      "The executive summary counts pages, checks, failures, changes, Intelligence findings, and geographic captures for the period.",
    related: ["report-metrics", "csv-and-pdf", "report-ranges"],
    blocks: [
      p("The executive summary names the organization or the company, the reporting period, and when the report was generated."),
      p(
        "Its counts are the pages monitored, the checks performed, the failed checks, the changes detected, the Intelligence findings, and the geographic captures of the period.",
      ),
      p(
        "A long section lists at most 5,000 rows. When rows were left out, a note says so; the counts still include them.",
      ),
    ],
  },
  {
    id: "csv-and-pdf",
    categoryId: "reports",
    title: "CSV export and printing to PDF",
    description:
      "Export the current report as CSV, or use Print and choose Save as PDF in the print dialog.",
    related: ["executive-summaries", "report-ranges", "report-metrics"],
    blocks: [
      p(
        "Export CSV saves the report on screen, for the same period and company, as a CSV file in your Downloads folder. It is enabled once a report is shown.",
      ),
      p(
        "Print opens the print dialog for the report alone, without the navigation. To keep a PDF, choose Save as PDF there.",
      ),
      p("The Changes screen has its own CSV and JSON exports, saved as separate files."),
    ],
  },
  {
    id: "report-metrics",
    categoryId: "reports",
    title: "Understanding report metrics",
    description:
      "Each report count has a specific meaning. Summary totals include rows that the on-screen lists may shorten.",
    related: ["executive-summaries", "monitoring-history", "detected-changes"],
    blocks: [
      ul(
        "Pages monitored: the pages being monitored in the period.",
        "Checks performed: the checks that ran in the period.",
        "Failed checks: checks that ended in a failure and kept no evidence.",
        "Changes detected: meaningful changes retained in the period.",
        "Intelligence findings: the readings recorded for those changes.",
        "Geographic captures: captures requested from a selected country.",
      ),
      p(
        "The activity chart shows checks and changes by day, and a printed report has a day-by-day table in its place. Change rows carry their Intelligence classification, and each row links to its evidence while that evidence is retained.",
      ),
    ],
  },
];

const desktop: HelpArticle[] = [
  {
    id: "installing-macos",
    categoryId: "desktop",
    title: "Installing Quorvane for Mac",
    description: "Download the disk image, drag Quorvane into Applications, and open it.",
    related: ["signing-in-on-mac", "updating-macos"],
    blocks: [
      ol(
        "Download the disk image from the Download page.",
        "Open the disk image and drag Quorvane into Applications.",
        "Open Quorvane from Applications.",
        "Choose Sign in and finish signing in with your Quorvane organization.",
      ),
      p(
        "The Download page states the version it offers and that the build is signed. The desktop application shows the same workspace as the website.",
      ),
    ],
  },
  {
    id: "signing-in-on-mac",
    categoryId: "desktop",
    title: "Signing in and switching organizations",
    description:
      "The Mac app signs in with your Quorvane organization. Switching organizations happens in the browser.",
    related: ["automatic-sign-in", "organizations-and-workspaces", "authentication-problems"],
    blocks: [
      p(
        "Choose Sign in. If the saved sign-in is refused, choose Sign in with browser to sign in again in your browser, or Try saved sign-in to try the saved one once more.",
      ),
      p("Your account, organization, and notification settings are under Settings."),
      p(
        "Switch organization opens the choice in your browser. Sign out, under My Account in Settings, ends the session and removes the saved sign-in.",
      ),
    ],
  },
  {
    id: "automatic-sign-in",
    categoryId: "desktop",
    title: "Automatic sign-in and Keychain behavior",
    description:
      "Automatic sign-in restores the saved session when Quorvane starts. macOS Keychain holds the saved sign-in.",
    related: ["signing-in-on-mac", "authentication-problems"],
    blocks: [
      p(
        "The choice Sign me in automatically when Quorvane starts is on the sign-in screen and under My Account in Settings. With it on, Quorvane restores the saved sign-in when it starts.",
      ),
      p(
        "On a Mac the saved sign-in is kept in the macOS Keychain; on other systems, in the system's own keyring. If access to it is refused, Quorvane shows the sign-in screen and nothing is deleted.",
      ),
      p("Turn the choice off to sign in yourself each time Quorvane starts. The saved sign-in stays until you sign out."),
    ],
  },
  {
    id: "updating-macos",
    categoryId: "desktop",
    title: "Updating the application",
    description:
      "Quorvane for Mac does not update itself. Install a newer disk image from the Download page when one is published.",
    related: ["installing-macos", "signing-in-on-mac"],
    blocks: [
      p("Quorvane for Mac does not update itself and does not check for updates in the background."),
      p(
        "When a newer version is published, download its disk image from the Download page and drag Quorvane into Applications again, replacing the old copy. Your saved sign-in stays.",
      ),
      p("This help is built into the application, so it always matches the version you have installed."),
    ],
  },
];

const troubleshooting: HelpArticle[] = [
  {
    id: "checks-failing",
    categoryId: "troubleshooting",
    title: "Website checks failing",
    description:
      "Read the attempt message, confirm the page is active, and retry after the five-minute wait.",
    related: ["failed-checks", "check-now", "monitoring-paused"],
    blocks: [
      ol(
        "Read the page's status and the attempt's message under Monitoring Activity or in Capture History.",
        "Open the page's address in a browser to see whether it loads.",
        "Wait five minutes after the last request, then have an administrator choose Retry.",
      ),
      p("A failed check keeps the last good observation; nothing retained is lost."),
    ],
  },
  {
    id: "missing-changes",
    categoryId: "troubleshooting",
    title: "Missing or delayed changes",
    description:
      "A change appears only after a meaningful difference. The first check, an unchanged check, and a paused page do not create one.",
    related: ["observation-and-change", "how-monitoring-works"],
    blocks: [
      ul(
        "The first successful check keeps a baseline, not a change.",
        "The page is checked on its schedule, so the next check may not have run yet.",
        "The page did not change meaningfully, or only its markup changed.",
        "The page is paused or archived, its company is archived, or the page is not eligible for checks.",
        "The evidence of an older change is no longer shown.",
        "The change exists but Intelligence has no reading for it.",
      ),
      p("To see the current state of a page without waiting for its schedule, an administrator can use Check now."),
    ],
  },
  {
    id: "monitoring-paused",
    categoryId: "troubleshooting",
    title: "Monitoring paused or unavailable",
    description: "Monitoring stops when a page is paused or archived, or when its company is archived.",
    related: ["pausing-and-archiving"],
    blocks: [
      p(
        "A paused page is not checked until it is resumed. Resume is disabled while the page's company is archived; restore the company first.",
      ),
      p(
        "Archived pages stay under Archived until they are restored, and restoring does not restart monitoring. A check that did not run for one of these reasons is skipped, not failed.",
      ),
    ],
  },
  {
    id: "geographic-issues",
    categoryId: "troubleshooting",
    title: "Geographic Capture issues",
    description: "New captures need an active page, an administrator, and a country that can be verified.",
    related: ["regions-and-capture"],
    blocks: [
      ul(
        "A page whose monitoring is paused or ended takes no new captures. Its retained evidence stays available.",
        "Members can view captures; only administrators can start them or change schedules.",
        "An empty country list means capture locations are temporarily unavailable.",
        "When the requested country cannot be verified, the capture keeps no evidence.",
        "A page can be requested from each country once every five minutes.",
      ),
      p("Choose Retry on a failed capture, and Refresh to see whether a queued capture has finished."),
    ],
  },
  {
    id: "authentication-problems",
    categoryId: "troubleshooting",
    title: "Authentication problems",
    description:
      "Sign in, choose an organization, and on a Mac allow Keychain or use the browser sign-in.",
    related: ["organizations-and-workspaces", "automatic-sign-in", "signing-in-on-mac"],
    blocks: [
      p("Sign in, then choose the organization you want to open."),
      p(
        "On a Mac, when the saved sign-in cannot be accessed, choose Sign in with browser. A locked Keychain or a cancelled prompt does not delete the saved sign-in; other systems keep it in their keyring and behave the same way. If the prompts get in the way, turn automatic sign-in off, or sign out to remove the saved sign-in.",
      ),
      p(
        "If the app says that desktop sign-in is not configured, this build cannot sign in; use a build that is. If an organization is refused, choose one that you belong to.",
      ),
    ],
  },
];

export const HELP_CATALOGUE: HelpCatalogue = {
  categories,
  articles: [
    ...gettingStarted,
    ...monitoring,
    ...watchlists,
    ...changes,
    ...intelligence,
    ...geographic,
    ...reports,
    ...desktop,
    ...troubleshooting,
  ],
};
