// The chart gallery's answers and result sets: one case per chart kind, and the edge cases whose
// labels are most likely to collide or run out of the card.
import type { ResultItem } from "../../src/chat/results/resultItem";

export interface GalleryCase {
  name: string;
  width: number;
  answer: string;
}

const MONTHS = ["2024-01", "2024-02", "2024-03", "2024-04", "2024-05", "2024-06", "2024-07", "2024-08", "2024-09", "2024-10", "2024-11", "2024-12"];
const cell = (n: number) => String(Math.round(n * 100) / 100);
const wave = (i: number, base: number, swing: number) => base + swing * Math.sin(i / 1.7) + i * swing * 0.1;

const monthlyCost: ResultItem = {
  sql: "SELECT month, compute, storage, network, credits FROM billing.monthly ORDER BY month",
  table: {
    columns: ["month", "compute", "storage", "network", "credits"],
    rows: MONTHS.map((m, i) => [m, cell(wave(i, 18_400, 3_100)), cell(wave(i + 3, 6_200, 900)), cell(wave(i + 5, 2_350, 620)), cell(-wave(i, 2_000, 700))]),
    totalRows: 12,
  },
};

const repos: ResultItem = {
  sql: "SELECT full_name, stargazers_count FROM github.repos.repos ORDER BY stargazers_count DESC LIMIT 12",
  table: {
    columns: ["full_name", "stargazers_count"],
    rows: [
      ["vorlane-labs/vorlane-engine", "48210"],
      ["vorlane-labs/provider-registry-with-a-very-long-repository-name", "31877"],
      ["acme/cloud-inventory", "21004"],
      ["acme/terraform-provider-something", "18650"],
      ["octo/awesome-sql", "12311"],
      ["octo/query-tools", "9880"],
      ["example/short", "5440"],
      ["example/medium-length-name", "3120"],
      ["x/y", "870"],
      ["z/deprecated-project", "12"],
    ],
    totalRows: 10,
  },
};

const start = Date.UTC(2024, 6, 1);
const daily: ResultItem = {
  sql: "SELECT day, opened, closed FROM github.issues.daily WHERE day >= '2024-07-01'",
  table: {
    columns: ["day", "opened", "closed"],
    rows: Array.from({ length: 92 }, (_, i) => [
      new Date(start + i * 86_400_000).toISOString().slice(0, 10),
      String(Math.round(wave(i, 40, 12))),
      i === 40 || i === 41 ? null : String(Math.round(wave(i + 2, 35, 10))),
    ]),
    totalRows: 92,
  },
};

const instances: ResultItem = {
  sql: "SELECT vcpus, hourly_cost, family FROM aws.ec2.instance_types",
  table: {
    columns: ["vcpus", "hourly_cost", "family"],
    rows: Array.from({ length: 60 }, (_, i) => {
      const family = ["general", "compute", "memory"][i % 3];
      const vcpus = 2 ** (1 + (i % 7));
      return [String(vcpus), cell(vcpus * (0.04 + (i % 3) * 0.012) * (1 + (i % 5) / 10)), family];
    }),
    totalRows: 60,
  },
};

const regions: ResultItem = {
  sql: "SELECT region, count(*) AS instances FROM aws.ec2.instances GROUP BY region",
  table: {
    columns: ["region", "instances"],
    rows: [
      ["us-east-1", "412"],
      ["eu-west-1", "301"],
      ["us-west-2", "188"],
      ["ap-southeast-2", "96"],
      ["eu-central-1", "77"],
      ["ca-central-1", "35"],
      ["sa-east-1", "21"],
      ["ap-northeast-1", "18"],
      ["af-south-1", "4"],
      ["me-south-1", "2"],
    ],
    totalRows: 10,
  },
};

const manyLabels: ResultItem = {
  sql: "SELECT bucket_name, objects FROM aws.s3.buckets",
  table: {
    columns: ["bucket_name", "objects"],
    rows: Array.from({ length: 40 }, (_, i) => [`bucket-${String(i).padStart(2, "0")}-logs-archive`, String(1000 + ((i * 7919) % 5000))]),
    totalRows: 40,
  },
};

export const galleryTables: ResultItem[] = [monthlyCost, repos, daily, instances, regions, manyLabels];

const fence = (block: object) => "```chart\n" + JSON.stringify(block, null, 2) + "\n```";

const answer = [
  "## Spend by region",
  "Most instances run in **us-east-1**; the *smaller* regions add up to `2.1%`. See [the billing docs](https://docs.example.test/billing) and [this](javascript:alert(1)).",
  "",
  "1. Group the instances by region.",
  "1. Count them:",
  "   - running ones only",
  "   - <b>not</b> terminated",
  "1. Draw the shares.",
  "",
  "| Region | Instances | Note |",
  "|---|--:|---|",
  "| us-east-1 | 412 | the `default \\| main` one |",
  "| eu-west-1 | 301 | |",
  "",
  "```sql",
  "SELECT region, count(*) AS instances",
  "FROM aws.ec2.instances",
  "GROUP BY region",
  "ORDER BY instances DESC;",
  "```",
  "",
  "---",
  fence({ type: "pie", title: "Instances by region", x: "region", y: "instances" }),
].join("\n");

export const galleryCases: GalleryCase[] = [
  { name: "answer", width: 640, answer },
  {
    name: "bar-grouped",
    width: 640,
    answer: `Compute is the largest cost every month.\n\n${fence({ type: "bar", title: "Monthly cost by service", x: "month", y: ["compute", "storage", "network"], yLabel: "USD" })}`,
  },
  {
    name: "bar-stacked",
    width: 640,
    answer: fence({ type: "bar", stacked: true, x: "month", y: ["compute", "storage", "network", "credits"], xLabel: "Month", yLabel: "USD" }),
  },
  {
    name: "bar-horizontal",
    width: 640,
    answer: fence({ type: "bar", horizontal: true, title: "Most starred repositories", x: "full_name", y: "stargazers_count", yLabel: "Stars" }),
  },
  {
    name: "line",
    width: 640,
    answer: fence({ type: "line", title: "Issues opened and closed per day", x: "day", y: ["opened", "closed"], xLabel: "Day", yLabel: "Issues" }),
  },
  {
    name: "area",
    width: 640,
    answer: fence({ type: "area", title: "Compute spend", x: "month", y: "compute" }),
  },
  {
    name: "scatter",
    width: 640,
    answer: fence({ type: "scatter", title: "Hourly cost by size", x: "vcpus", y: "hourly_cost", series: "family", xLabel: "vCPUs", yLabel: "USD per hour" }),
  },
  {
    name: "pie",
    width: 640,
    answer: fence({ type: "pie", title: "Instances by region", x: "region", y: "instances" }),
  },
  {
    name: "table",
    width: 640,
    answer: fence({ type: "table", columns: ["region", "instances"] }),
  },
  {
    name: "bar-forty-labels",
    width: 600,
    answer: fence({ type: "bar", x: "bucket_name", y: "objects" }),
  },
  {
    name: "line-narrow",
    width: 360,
    answer: fence({ type: "line", title: "A rather long title for a narrow chart card", x: "day", y: ["opened", "closed"], xLabel: "Day of the quarter", yLabel: "Issues opened and closed per day" }),
  },
  {
    name: "pie-narrow",
    width: 360,
    answer: fence({ type: "doughnut", x: "region", y: "instances", data: [{ region: "a region with a long name", instances: 3 }, { region: "b", instances: 1 }] }),
  },
  {
    name: "unread",
    width: 640,
    answer: "```chart\n{\"type\": \"histogram\", \"x\": \"month\"}\n```",
  },
  {
    name: "writing",
    width: 640,
    answer: "Here is the chart:\n```chart\n{\"type\": \"bar\",",
  },
];
